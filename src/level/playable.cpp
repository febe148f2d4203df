#include "playable.h"

#include <cstdio>

#include "../game/game.h"
#include "level.h"

const char* const NO_START_TEXT = "no start cell 'S': the ball has no place to start";

FilePlace placeOfByte(const std::vector<unsigned char>& bytes, long offset)
{
    FilePlace place{1, 1};
    const long size = static_cast<long>(bytes.size());
    for (long i = 0; i < offset && i < size; ++i) {
        const bool ends = bytes[i] == '\n' || (bytes[i] == '\r' && !(i + 1 < size && bytes[i + 1] == '\n'));
        if (ends) {
            ++place.line;
            place.column = 1;
        } else {
            ++place.column;
        }
    }
    return place;
}

std::vector<long> cellOffsets(const std::vector<unsigned char>& bytes, long cells)
{
    // The game fills the cells from the bytes above a blank, in file order.
    std::vector<long> offsets(static_cast<size_t>(cells), -1);
    long index = 0;
    for (long pos = 0; index < cells && pos < static_cast<long>(bytes.size()); ++pos)
        if (bytes[pos] > 0x20)
            offsets[index++] = pos;
    return offsets;
}

std::string cannotReadFileText(const std::string& why)
{
    return "cannot read the file: " + why;
}

std::string cannotReadBoardText(const char* reason)
{
    return std::string("the game cannot read this board: ") + reason;
}

bool readPlayableLevel(const char* path, const char* shown, const char* title, LevelFile& level,
                       std::string* problem, std::string* brief, std::string* bytes)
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
    const char* reason = "";
    const bool read = readLevel(file, title, level, &reason);
    if (read && bytes)
        readBackLevelBytes(file, *bytes);
    std::fclose(file);
    if (!read) {
        *problem = front + ":1:1: error: " + cannotReadBoardText(reason);
        *brief = "cannot read the board";
        return false;
    }
    if (!hasStartCell(level)) {
        freeLevel(level);
        *problem = front + ": error: " + NO_START_TEXT;
        *brief = "no start cell 'S'";
        return false;
    }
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
