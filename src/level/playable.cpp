/*
 * Loads a level file for play and puts whatever stops it into a line in levelcheck's wording.
 * readPlayableLevel goes in a fixed order: open, read the bytes, parse them through a
 * LevelFileView, look for a start cell, and only then hand the level over. unplayableLevelMessage
 * takes the same path, keeps the line and frees the level.
 */
#include "playable.h"

#include <cstdio>
#include <vector>

#include "../game/game.h"
#include "level.h"
#include "levelfile.h"

const char* const NO_START_TEXT = "no start cell 'S': the ball has no place to start";

std::string cannotReadFileText(const std::string& why)
{
    return "cannot read the file: " + why;
}

std::string cannotReadBoardText(const char* reason)
{
    return std::string("the game cannot read this board: ") + reason;
}

bool readPlayableLevel(const char* path, const char* shown, const char* title, LevelFile& level, std::string* problem,
                       std::string* brief, std::string* bytes)
{
    level = LevelFile();
    std::string ignored;
    if (!brief)
        brief = &ignored;
    const std::string front = shown;
    std::string why;
    bool refused = false;
    std::FILE* file = openLevelFile(path, &why, &refused);
    if (!file) {
        *problem = front + ": error: " + cannotReadFileText(why);
        *brief = "cannot read the file";
        return false;
    }
    std::vector<unsigned char> read;
    const bool whole = readLevelBytes(file, read, &why);
    std::fclose(file);
    // Bytes that cannot be read are a board the game cannot read.
    const char* reason = why.c_str();
    // The view keeps a pointer to the bytes in read, so read has to outlive it. On the refusals
    // below, the view's destructor frees the level it holds.
    LevelFileView view;
    if (!whole || !view.read(read, title, &reason)) {
        *problem = front + ":1:1: error: " + cannotReadBoardText(reason);
        *brief = "cannot read the board";
        return false;
    }
    if (view.startCount() == 0) {
        *problem = front + ": error: " + NO_START_TEXT;
        *brief = "no start cell 'S'";
        return false;
    }
    // This clears the view's own tiles and title pointers; without it the destructor would free
    // what the caller now owns.
    level = view.takeLevel();
    if (bytes)
        bytes->assign(read.begin(), read.end());
    return true;
}

std::string unplayableLevelMessage(const char* path)
{
    LevelFile level;
    std::string problem;
    if (!readPlayableLevel(path, path, path, level, &problem))
        return problem;
    freeLevel(level);
    return "";
}
