// A level file seen through its bytes: the board the game reads from them,
// and where in the file each board line, each cell, the start cell and the
// "@" part lie. The level tools, the game's check of a file it is given and
// the page all ask this one view, so that they place things alike.
#ifndef ROLLAWAY_LEVELFILE_H
#define ROLLAWAY_LEVELFILE_H

#include <vector>

#include "level.h"

// A place in a file: line and column, both counted from 1, a tab or any
// other byte one column.
struct FilePlace {
    int line;
    int column;
};

// Bytes from..to-1 of a file; both -1 for a part the file does not have.
struct ByteSpan {
    long from;
    long to;
};

// The byte offset of each of the `cells` board cells the game fills from the
// file, in board order; -1 for the cells the file leaves unset.
std::vector<long> cellOffsets(const std::vector<unsigned char>& bytes, long cells);

class LevelFileView {
public:
    LevelFileView() = default;
    LevelFileView(const LevelFileView&) = delete;
    LevelFileView& operator=(const LevelFileView&) = delete;
    ~LevelFileView();

    // Reads the bytes (which must outlive the view) as the game reads a
    // level file, `name` titling a file without sections. False with the
    // game's reason in *error; then only bytes() and place() may be asked.
    bool read(const std::vector<unsigned char>& bytes, const char* name, const char** error);

    const std::vector<unsigned char>& bytes() const { return *bytes_; }
    // The level as the game reads it (the view keeps it until takeLevel).
    const LevelFile& level() const { return level_; }
    // Hands the level over to the caller (to play it, or free it); the
    // places stay.
    LevelFile takeLevel();

    // Where byte `offset` (up to the file's size) lies. A line end belongs
    // to the line it ends; "\r\n" is one line end.
    FilePlace place(long offset) const;
    int lineOf(long offset) const { return place(offset).line; }
    // The offset where each line of the file begins, in file order.
    const std::vector<long>& lineStarts() const;

    // The byte that ends the board's rows (the first line's end), or -1 when
    // the first line runs to the end of the file.
    int rowEnd() const { return rowEnd_; }
    // The "@" that ends the board, or the file's size when none does.
    long boardEnd() const { return boardEnd_; }
    // The board lines the game splits at rowEnd() before boardEnd(), without
    // their ends; the bytes after the last one's end are in tail().
    const std::vector<ByteSpan>& rows() const { return rows_; }
    ByteSpan tail() const { return tail_; }

    // The byte of each board cell in board order (see cellOffsets).
    const std::vector<long>& cells() const;
    long cellAt(int column, int row) const { return cells()[static_cast<size_t>(row) * level_.width + column]; }

    // Start cells on the board, and the one the ball starts on (the last in
    // board order): its index, or -1 when there is none.
    long startCount() const { return startCount_; }
    long startCell() const { return startCell_; }

    // The "@" part: the time-limit field and the title between its "@"s;
    // from -1 when the file has no such field. titleClosed: an "@" ends the
    // title.
    ByteSpan timeField() const { return time_; }
    ByteSpan titleField() const { return title_; }
    bool titleClosed() const { return titleClosed_; }

private:
    const std::vector<unsigned char>* bytes_ = nullptr;
    LevelFile level_ = LevelFile();
    int rowEnd_ = -1;
    long boardEnd_ = 0;
    std::vector<ByteSpan> rows_;
    ByteSpan tail_{-1, -1};
    long startCount_ = 0;
    long startCell_ = -1;
    ByteSpan time_{-1, -1};
    ByteSpan title_{-1, -1};
    bool titleClosed_ = false;
    // Worked out when first asked: a large board's tables are large.
    mutable std::vector<long> lineStarts_;
    mutable bool lineStartsKnown_ = false;
    mutable std::vector<long> cells_;
    mutable bool cellsKnown_ = false;
};

#endif
