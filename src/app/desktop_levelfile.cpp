#include "desktop_levelfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../level/level.h"
#include "../level/playable.h"
#include "pause.h"

namespace {

const char* playedPath = nullptr;

// The last version that could be played, and what is wrong with the one on
// disk: levelcheck's line, and the foot's two texts.
LevelFile lastPlayable = LevelFile();
std::string lastPlayableBytes;
std::string lastPlayablePath;
std::string problemSaid;
std::string note;
std::string noteBrief;

LevelFile copyLevel(const LevelFile& level)
{
    LevelFile copy = level;
    const long cells = static_cast<long>(level.width) * level.height;
    copy.tiles = new unsigned char[cells];
    std::memcpy(copy.tiles, level.tiles, static_cast<size_t>(cells));
    const size_t length = std::strlen(level.title);
    copy.title = new char[length + 1];
    std::memcpy(copy.title, level.title, length + 1);
    return copy;
}

// The reason of levelcheck's line, after its "error: ".
std::string reasonOf(const std::string& problem)
{
    const std::string mark = "error: ";
    const size_t at = problem.find(mark);
    return at == std::string::npos ? problem : problem.substr(at + mark.size());
}

void showNote(bool shown)
{
    footNote = shown ? note.c_str() : nullptr;
    footNoteBrief = shown ? noteBrief.c_str() : nullptr;
}

// Level 0: what the file holds now if that plays, else the last version
// that did, with the problem told.
void loadPlayerLevel()
{
    // What was kept of another file is no version of this one.
    if (lastPlayablePath != playedPath) {
        freeLevel(lastPlayable);
        lastPlayablePath = playedPath;
        problemSaid.clear();
        showNote(false);
    }
    LevelFile level;
    std::string problem, brief;
    const char* name = untitledLevelName ? untitledLevelName : playedPath;
    std::string bytes;
    if (readPlayableLevel("level0.txt", playedPath, name, level, &problem, &brief, &bytes)) {
        keepLoadedLevelBytes(bytes);
        lastPlayableBytes = bytes;
        freeLevel(lastPlayable);
        lastPlayable = copyLevel(level);
        problemSaid.clear();
        showNote(false);
        installLevel(level);
        return;
    }
    if (!lastPlayable.tiles) {
        // Nothing of it has played yet: there is nothing to go on with.
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::exit(1);
    }
    if (problem != problemSaid) {
        std::fprintf(stderr, "%s (the game goes on with the last version that could be played)\n", problem.c_str());
        problemSaid = problem;
        note = std::string(name) + ": " + reasonOf(problem);
        noteBrief = std::string(name) + ": " + brief;
        showNote(true);
    }
    LevelFile again = copyLevel(lastPlayable);
    keepLoadedLevelBytes(lastPlayableBytes);
    installLevel(again);
}

} // namespace

void playLevelFile(const char* path, const char* title)
{
    playedPath = path;
    untitledLevelName = title;
    loadLevelZero = loadPlayerLevel;
}
