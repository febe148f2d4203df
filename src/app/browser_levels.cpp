// Levels from outside the page: a file the player opens or drops, or one a
// link carries. The page hands over the bytes; they are only ever written to
// the one level file of a folder of their own, which the game then plays as
// level 0. Finishing plays it again, as that folder holds no level1.txt.
// levelcheck checks them under the player's own name for them (the opened
// file's name, or "the linked level"), which an untitled level is titled by,
// as on the desktop.
#include <emscripten.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../game/game.h"
#include "../level/level.h"
#include "../level/levelfile.h"
#include "../level/playable.h"
#include "../play/phases.h"
#include "browser_levelcheck.h"

namespace {

// The level being played, and the one being checked before it takes its place.
const char* const PLAY_FOLDER = "/play";
const char* const PLAY_FILE = "/play/level0.txt";
const char* const CHECK_FOLDER = "/check";
// The name checked under when the page gives none, or one no file can have.
const char* const PLAIN_NAME = "level0.txt";

// The shipped levels and the images live at the root.
const char* const SHIPPED_FOLDER = "/";

std::string checkedTitle;
std::vector<unsigned char> levelBytes;
// The name of the level in play, which titles it when it has no sections.
std::string playedName;

// A name the level's file can have in the check folder: no folder in it, and
// short enough for any file system.
std::string fileNameFor(const char* name)
{
    if (!name || !*name || std::strchr(name, '/') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
        std::strlen(name) > 255)
        return PLAIN_NAME;
    return name;
}

bool writeFile(const char* path, const unsigned char* bytes, int size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    return std::fclose(file) == 0 && written;
}

// A level the game can put into play: a file of the size a level file may
// have, its board reads, and the ball has a start cell (without one it
// would start off the board). An untitled level is titled by its name.
bool playable(const char* path)
{
    LevelFile level;
    std::string problem;
    const bool plays = readPlayableLevel(path, path, path, level, &problem);
    if (plays)
        checkedTitle = level.title;
    freeLevel(level);
    return plays;
}

// The whole file into levelBytes: its size, or -1.
int readWhole(const char* name)
{
    levelBytes.clear();
    std::string why;
    bool refused = false;
    std::FILE* file = openLevelFile(name, &why, &refused);
    if (!file)
        return -1;
    const bool read = readLevelBytes(file, levelBytes, &why);
    std::fclose(file);
    return read ? static_cast<int>(levelBytes.size()) : -1;
}

// Writes the bytes into the check folder under the name `checked` and runs
// levelcheck on it (its lines go to the page's output); the working folder
// is then the check folder. False when the file cannot be written there.
bool checkInFolder(const unsigned char* bytes, int size, std::string& checked)
{
    mkdir(CHECK_FOLDER, 0755);
    if (chdir(CHECK_FOLDER) != 0 || !writeFile(checked.c_str(), bytes, size))
        return false;
    printLevelCheck(checked.c_str());
    return true;
}

// A new Get ready at level 0 of the folder the game is in; the phase is
// cleared first, so that leaving it neither moves the level number on nor is
// skipped when Get ready is already showing.
void startLevelZero()
{
    game.levelNumber = 0;
    startPhases();
}

} // namespace

extern "C" {

// Checks the level in bytes under the name the page gives it (UTF-8; null
// for none; what levelcheck prints goes to the page's output) and, when the
// game can play it, plays it at once. Returns 1 when it plays, 0 when it
// cannot be played (the game goes on as it was).
EMSCRIPTEN_KEEPALIVE int rollawayPlayLevel(const unsigned char* bytes, int size, const char* name)
{
    checkedTitle.clear();
    std::string checked = fileNameFor(name);
    mkdir(PLAY_FOLDER, 0755);
    char here[4096];
    if (!getcwd(here, sizeof here))
        return 0;
    bool ok = checkInFolder(bytes, size, checked);
    if (ok)
        ok = playable(checked.c_str()) && std::rename(checked.c_str(), PLAY_FILE) == 0;
    std::remove((std::string(CHECK_FOLDER) + "/" + checked).c_str());
    // Back where the game was: it reads its level from there at each attempt.
    if (!ok) {
        chdir(here);
        return 0;
    }
    if (chdir(PLAY_FOLDER) != 0)
        return 0;
    playedName = checked;
    untitledLevelName = playedName.c_str();
    startLevelZero();
    return 1;
}

// levelcheck's lines for the level in bytes, printed to the page's output,
// as rollawayPlayLevel checks it, but nothing is played: the level editor's
// check after each change. 1 when levelcheck ran.
EMSCRIPTEN_KEEPALIVE int rollawayCheckLevel(const unsigned char* bytes, int size)
{
    char here[4096];
    if (!getcwd(here, sizeof here))
        return 0;
    std::string checked = PLAIN_NAME;
    const bool ran = checkInFolder(bytes, size, checked);
    std::remove((std::string(CHECK_FOLDER) + "/" + checked).c_str());
    chdir(here);
    return ran ? 1 : 0;
}

// The tile sheet the game draws the board with, as it holds it (words
// 0x00RRGGBB, rollawayTileSheetPitch bytes a row, 32 wide): the level editor
// draws its board with the same cell images.
EMSCRIPTEN_KEEPALIVE const void* rollawayTileSheet()
{
    return game.tileSheet ? game.tileSheet->pixels : nullptr;
}

EMSCRIPTEN_KEEPALIVE int rollawayTileSheetHeight()
{
    return game.tileSheet ? game.tileSheet->h : 0;
}

EMSCRIPTEN_KEEPALIVE int rollawayTileSheetPitch()
{
    return game.tileSheet ? game.tileSheet->pitch : 0;
}

// The title of the level rollawayPlayLevel last put into play.
EMSCRIPTEN_KEEPALIVE const char* rollawayPlayedTitle()
{
    return checkedTitle.c_str();
}

// Back to the shipped levels, from the first.
EMSCRIPTEN_KEEPALIVE void rollawayShippedLevels()
{
    if (chdir(SHIPPED_FOLDER) == 0) {
        untitledLevelName = nullptr;
        startLevelZero();
    }
}

// Reads the file of the level being played, for sharing it; its size, or -1.
// rollawayLevelBytes then points at its bytes.
EMSCRIPTEN_KEEPALIVE int rollawayReadLevelFile()
{
    char name[32];
    std::snprintf(name, sizeof name, "level%d.txt", game.levelNumber);
    return readWhole(name);
}

EMSCRIPTEN_KEEPALIVE const unsigned char* rollawayLevelBytes()
{
    return levelBytes.data();
}

// For the page's records and the level editor. Shipped level n's file (at
// the root, whichever level is in play): its size, or -1 when there is none;
// its bytes then at rollawayLevelBytes, its title at rollawayPlayedTitle.
EMSCRIPTEN_KEEPALIVE int rollawayReadShippedLevel(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "/level%d.txt", n);
    checkedTitle.clear();
    const int size = readWhole(name);
    if (size <= 0)
        return size;
    // The title as the game reads it, from the bytes just read.
    LevelFileView view;
    const char* error = nullptr;
    if (view.read(levelBytes, name + 1, &error))
        checkedTitle = view.level().title;
    return size;
}

// Shipped level n from its Get ready, at once.
EMSCRIPTEN_KEEPALIVE void rollawayStartShippedLevel(int n)
{
    if (chdir(SHIPPED_FOLDER) != 0)
        return;
    startLevelZero();
    game.levelNumber = n;
}

// The play time the results screen shows, and the running score.
EMSCRIPTEN_KEEPALIVE int rollawayPlayTime()
{
    return static_cast<int>(static_cast<Uint32>(game.simClock) - static_cast<Uint32>(game.levelStartTime));
}

EMSCRIPTEN_KEEPALIVE int rollawayScore()
{
    return game.score;
}

// When the current phase began: a new Get ready is a new attempt, even
// right after another.
EMSCRIPTEN_KEEPALIVE int rollawayPhaseStart()
{
    return game.phaseStartTime;
}

} // extern "C"
