#include "levelfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../game/cells.h"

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

namespace {

// The first "@" at or after `from`, or the file's size when there is none.
long nextAt(const std::vector<unsigned char>& bytes, long from)
{
    const long size = static_cast<long>(bytes.size());
    while (from < size && bytes[from] != '@')
        ++from;
    return from;
}

} // namespace

LevelFileView::~LevelFileView()
{
    freeLevel(level_);
}

bool LevelFileView::read(const std::vector<unsigned char>& bytes, const char* name, const char** error)
{
    freeLevel(level_);
    bytes_ = &bytes;
    level_ = LevelFile();
    rowEnd_ = -1;
    boardEnd_ = 0;
    rows_.clear();
    tail_ = {-1, -1};
    startCount_ = 0;
    startCell_ = -1;
    time_ = {-1, -1};
    title_ = {-1, -1};
    titleClosed_ = false;
    lineStartsKnown_ = false;
    cellsKnown_ = false;

    // The game's own reading, over the bytes. A stream cannot be opened on
    // no bytes at all; a lone line end reads as an empty file does (its first
    // line is empty).
    static char lineEnd[] = "\n";
    std::FILE* file = bytes.empty() ? fmemopen(lineEnd, 1, "rb")
                                    : fmemopen(const_cast<unsigned char*>(bytes.data()), bytes.size(), "rb");
    if (!file) {
        *error = std::strerror(errno);
        return false;
    }
    const bool read = readLevel(file, name, level_, error);
    std::fclose(file);
    if (!read)
        return false;

    // Board lines: the first line's end ends every row, up to the first "@"
    // after it.
    const long size = static_cast<long>(bytes.size());
    long i = 0;
    while (i < size && bytes[i] != '\n' && bytes[i] != '\r')
        ++i;
    boardEnd_ = size;
    if (i < size) {
        rowEnd_ = bytes[i];
        boardEnd_ = nextAt(bytes, i + 1);
    }
    long rowStart = 0;
    if (rowEnd_ >= 0)
        for (long k = 0; k < boardEnd_; ++k)
            if (bytes[k] == rowEnd_) {
                rows_.push_back({rowStart, k});
                rowStart = k + 1;
            }
    tail_ = {rowStart, boardEnd_};

    const long cells = static_cast<long>(level_.width) * level_.height;
    for (long c = 0; c < cells; ++c)
        if (cellRoles(level_.tiles[c]) & ROLE_START) {
            ++startCount_;
            startCell_ = c;
        }

    // The "@" part: after the last cell the game fills, the next "@" opens
    // the time limit, the one after it the title.
    long index = 0, pos = 0;
    for (; index < cells && pos < size; ++pos)
        index += bytes[pos] > 0x20;
    pos = nextAt(bytes, pos);
    if (pos < size)
        time_ = {pos + 1, nextAt(bytes, pos + 1)};
    if (time_.to >= 0 && time_.to < size)
        title_ = {time_.to + 1, nextAt(bytes, time_.to + 1)};
    titleClosed_ = title_.to >= 0 && title_.to < size;
    return true;
}

LevelFile LevelFileView::takeLevel()
{
    LevelFile level = level_;
    level_.tiles = nullptr;
    level_.title = nullptr;
    return level;
}

const std::vector<long>& LevelFileView::lineStarts() const
{
    if (!lineStartsKnown_) {
        const std::vector<unsigned char>& b = *bytes_;
        const size_t size = b.size();
        lineStarts_.assign(1, 0);
        for (size_t i = 0; i < size; ++i)
            if (b[i] == '\n' || (b[i] == '\r' && !(i + 1 < size && b[i + 1] == '\n')))
                lineStarts_.push_back(static_cast<long>(i + 1));
        lineStartsKnown_ = true;
    }
    return lineStarts_;
}

FilePlace LevelFileView::place(long offset) const
{
    const std::vector<long>& starts = lineStarts();
    offset = std::min(offset, static_cast<long>(bytes_->size()));
    const size_t line = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
    return {static_cast<int>(line), static_cast<int>(offset - starts[line - 1] + 1)};
}

const std::vector<long>& LevelFileView::cells() const
{
    if (!cellsKnown_) {
        cells_ = cellOffsets(*bytes_, static_cast<long>(level_.width) * level_.height);
        cellsKnown_ = true;
    }
    return cells_;
}
