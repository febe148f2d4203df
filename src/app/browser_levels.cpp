// Levels from outside the page: a file the player opens or drops, or one a
// link carries. The page hands over the bytes; they are only ever written to
// the one level file of a folder of their own, which the game then plays as
// level 0. Finishing plays it again, as that folder holds no level1.txt.
#include <emscripten.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../game/game.h"
#include "../level/level.h"

int levelcheckMain(int argc, char** argv);

namespace {

// The level being played, and the one being checked before it takes its place.
const char* const PLAY_FOLDER = "/play";
const char* const PLAY_FILE = "/play/level0.txt";
const char* const CHECK_FOLDER = "/check";
const char* const CHECK_FILE = "level0.txt";

// The shipped levels and the images live at the root.
const char* const SHIPPED_FOLDER = "/";

std::string checkedTitle;
std::vector<unsigned char> levelBytes;

bool writeFile(const char* path, const unsigned char* bytes, int size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    return std::fclose(file) == 0 && written;
}

// A level the game can put into play: its board reads, and the ball has a
// start cell (without one it would start off the board).
bool playable(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    LevelFile level;
    const char* error = nullptr;
    const bool read = readLevel(file, CHECK_FILE, level, &error);
    std::fclose(file);
    if (!read)
        return false;
    bool start = false;
    for (long i = 0; i < static_cast<long>(level.width) * level.height; ++i)
        start = start || level.tiles[i] == TILE_START;
    checkedTitle = level.title;
    freeLevel(level);
    return start;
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

// Checks the level in bytes (what levelcheck prints goes to the page's
// output) and, when the game can play it, plays it at once. Returns 1 when
// it plays, 0 when it cannot be played (the game goes on as it was).
EMSCRIPTEN_KEEPALIVE int rollawayPlayLevel(const unsigned char* bytes, int size)
{
    checkedTitle.clear();
    mkdir(CHECK_FOLDER, 0755);
    mkdir(PLAY_FOLDER, 0755);
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(CHECK_FOLDER) != 0)
        return 0;
    bool ok = writeFile(CHECK_FILE, bytes, size);
    if (ok) {
        // The font the game shows its status line in, for levelcheck's width check.
        char program[] = "levelcheck", quiet[] = "--quiet", font[] = "--font", fontPath[] = "/font.bmp";
        char file[] = "level0.txt";
        char* argv[] = {program, quiet, font, fontPath, file, nullptr};
        levelcheckMain(5, argv);
        std::fflush(stdout);
        ok = playable(CHECK_FILE) && std::rename(CHECK_FILE, PLAY_FILE) == 0;
    }
    std::remove(CHECK_FILE);
    // Back where the game was: it reads its level from there at each attempt.
    if (!ok) {
        chdir(here);
        return 0;
    }
    if (chdir(PLAY_FOLDER) != 0)
        return 0;
    startLevelZero();
    return 1;
}

// The title of the level rollawayPlayLevel last put into play.
EMSCRIPTEN_KEEPALIVE const char* rollawayPlayedTitle()
{
    return checkedTitle.c_str();
}

// Back to the shipped levels, from the first.
EMSCRIPTEN_KEEPALIVE void rollawayShippedLevels()
{
    if (chdir(SHIPPED_FOLDER) == 0)
        startLevelZero();
}

// Reads the file of the level being played, for sharing it; its size, or -1.
// rollawayLevelBytes then points at its bytes.
EMSCRIPTEN_KEEPALIVE int rollawayReadLevelFile()
{
    char name[32];
    std::snprintf(name, sizeof name, "level%d.txt", game.levelNumber);
    levelBytes.clear();
    std::FILE* file = std::fopen(name, "rb");
    if (!file)
        return -1;
    int c;
    while ((c = std::fgetc(file)) != EOF)
        levelBytes.push_back(static_cast<unsigned char>(c));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? -1 : static_cast<int>(levelBytes.size());
}

EMSCRIPTEN_KEEPALIVE const unsigned char* rollawayLevelBytes()
{
    return levelBytes.data();
}

// For the page's records. Shipped level n's file: its size, or -1 when there
// is none; its bytes then at rollawayLevelBytes, its title at
// rollawayPlayedTitle.
EMSCRIPTEN_KEEPALIVE int rollawayReadShippedLevel(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "/level%d.txt", n);
    levelBytes.clear();
    checkedTitle.clear();
    std::FILE* file = std::fopen(name, "rb");
    if (!file)
        return -1;
    int c;
    while ((c = std::fgetc(file)) != EOF)
        levelBytes.push_back(static_cast<unsigned char>(c));
    std::rewind(file);
    LevelFile level;
    const char* error = nullptr;
    if (readLevel(file, name + 1, level, &error)) {
        checkedTitle = level.title;
        freeLevel(level);
    }
    std::fclose(file);
    return static_cast<int>(levelBytes.size());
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
