#include "playable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../game/game.h"
#include "level.h"

const char* const NO_START_TEXT = "no start cell 'S': the ball has no place to start";

bool readFileBytes(const char* path, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(static_cast<unsigned char>(c));
    const int readError = errno;
    const bool ok = !std::ferror(file);
    std::fclose(file);
    errno = readError;
    return ok;
}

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

std::string cannotReadFileText(int error)
{
    return std::string("cannot read the file: ") + std::strerror(error);
}

std::string cannotReadBoardText(const char* reason)
{
    return std::string("the game cannot read this board: ") + reason;
}

std::string unplayableLevelMessage(const char* path)
{
    const std::string front = path;
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, bytes))
        return front + ": error: " + cannotReadFileText(errno);
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return front + ": error: " + cannotReadFileText(errno);
    LevelFile level;
    const char* reason = "";
    const bool ok = readLevel(file, path, level, &reason);
    std::fclose(file);
    if (!ok)
        return front + ":1:1: error: " + cannotReadBoardText(reason);
    const long cells = static_cast<long>(level.width) * level.height;
    bool start = false;
    for (long i = 0; i < cells && !start; ++i)
        start = level.tiles[i] == TILE_START;
    freeLevel(level);
    return start ? std::string() : front + ": error: " + NO_START_TEXT;
}
