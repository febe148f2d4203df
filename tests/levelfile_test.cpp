// The view of a level file's bytes that the level tools, the game's check of
// a file it is given and the page share: where its board lines, cells, start
// and "@" part lie, and the places of its bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "level/levelfile.h"
#include "level/playable.h"
#include "level_fixture.h"

// Spans compare and print as the two offsets they are.
bool operator==(ByteSpan a, ByteSpan b)
{
    return a.from == b.from && a.to == b.to;
}

std::ostream& operator<<(std::ostream& out, ByteSpan s)
{
    return out << "[" << s.from << ", " << s.to << ")";
}

namespace {

std::vector<unsigned char> bytesOf(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

struct Shape {
    const char* name;
    std::string text;
    int width, height;
    int rowEnd;
    long boardEnd;
    std::vector<ByteSpan> rows;
    ByteSpan tail;
    std::vector<long> cells;
    long startCount, startCell;
    ByteSpan time, title;
    bool titleClosed;
};

void PrintTo(const Shape& shape, std::ostream* out)
{
    *out << shape.name;
}

class Shapes : public ::testing::TestWithParam<Shape> {};

TEST_P(Shapes, LieWhereTheGameReadsThem)
{
    const Shape& c = GetParam();
    const std::vector<unsigned char> bytes = bytesOf(c.text);
    LevelFileView view;
    const char* error = "";
    ASSERT_TRUE(view.read(bytes, "untitled.txt", &error)) << error;
    EXPECT_EQ(view.level().width, c.width);
    EXPECT_EQ(view.level().height, c.height);
    EXPECT_EQ(view.rowEnd(), c.rowEnd);
    EXPECT_EQ(view.boardEnd(), c.boardEnd);
    EXPECT_EQ(view.rows(), c.rows);
    EXPECT_EQ(view.tail(), c.tail);
    EXPECT_EQ(view.cells(), c.cells);
    EXPECT_EQ(view.startCount(), c.startCount);
    EXPECT_EQ(view.startCell(), c.startCell);
    EXPECT_EQ(view.timeField(), c.time);
    EXPECT_EQ(view.titleField(), c.title);
    EXPECT_EQ(view.titleClosed(), c.titleClosed);
    // The fields are the bytes the game read its time limit and title from.
    EXPECT_EQ(view.level().hasSections, c.time.from >= 0);
    if (c.title.from >= 0)
        EXPECT_EQ(std::string(view.level().title), c.text.substr(c.title.from, c.title.to - c.title.from));
    else
        EXPECT_STREQ(view.level().title, c.time.from >= 0 ? "" : "untitled.txt");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    LevelFileView, Shapes,
    ::testing::Values(
        Shape{"lf", "SE\n#_\n@30@Two@", 2, 2, '\n', 6, {{0, 2}, {3, 5}}, {6, 6}, {0, 1, 3, 4}, 1, 0, {7, 9}, {10, 13},
              true},
        // The first line's "\r" ends the rows; each "\n" after it is a blank.
        Shape{"crlf", "S_\r\n_E\r\n@5@Ti", 2, 2, '\r', 8, {{0, 2}, {3, 6}}, {7, 8}, {0, 1, 4, 5}, 1, 0, {9, 10},
              {11, 13}, false},
        // One cell short: the "@" fills the last cell, and the file has no
        // "@" part left.
        Shape{"short", "SS\nS\n@", 2, 2, '\n', 5, {{0, 2}, {3, 4}}, {5, 5}, {0, 1, 3, 5}, 3, 2, {-1, -1}, {-1, -1},
              false},
        // No line end: one row, up to the end of the file.
        Shape{"one row", "S_E", 3, 1, -1, 3, {}, {0, 3}, {0, 1, 2}, 1, 0, {-1, -1}, {-1, -1}, false},
        Shape{"no start", "__\n__\n@1@x", 2, 2, '\n', 6, {{0, 2}, {3, 5}}, {6, 6}, {0, 1, 3, 4}, 0, -1, {7, 8},
              {9, 10}, false},
        // The last start in board order is the one the ball starts on; an
        // empty title closed at once.
        Shape{"two starts", "S_\n_S\n@1@@", 2, 2, '\n', 6, {{0, 2}, {3, 5}}, {6, 6}, {0, 1, 3, 4}, 2, 3, {7, 8},
              {9, 9}, true},
        // Cells after the last line end make no row; unset cells have no byte.
        // A file that ends after the time limit's "@" has an empty title.
        Shape{"tail", "S_\nE\n_E@7@", 2, 2, '\n', 7, {{0, 2}, {3, 4}}, {5, 7}, {0, 1, 3, 5}, 1, 0, {8, 9},
              {10, 10}, false},
        Shape{"no @ part", "SE\n__\n", 2, 2, '\n', 6, {{0, 2}, {3, 5}}, {6, 6}, {0, 1, 3, 4}, 1, 0,
              {-1, -1}, {-1, -1}, false},
        Shape{"unset cells", "SEE\n_\n", 3, 2, '\n', 6, {{0, 3}, {4, 5}}, {6, 6}, {0, 1, 2, 4, -1, -1}, 1, 0,
              {-1, -1}, {-1, -1}, false}),
    [](const ::testing::TestParamInfo<Shape>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });
// clang-format on

// Line and column of each byte: a line end belongs to the line it ends,
// "\r\n" is one line end, a lone "\r" one too.
TEST(LevelFileView, PlacesCountLinesAsLevelMakersSeeThem)
{
    const std::vector<unsigned char> bytes = bytesOf("S\r\n\rE\n");
    LevelFileView view;
    const char* error = "";
    ASSERT_TRUE(view.read(bytes, "x", &error)) << error;
    const FilePlace expected[] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {3, 1}, {3, 2}, {4, 1}};
    for (long offset = 0; offset <= static_cast<long>(bytes.size()); ++offset) {
        const FilePlace place = view.place(offset);
        EXPECT_EQ(place.line, expected[offset].line) << "byte " << offset;
        EXPECT_EQ(place.column, expected[offset].column) << "byte " << offset;
        EXPECT_EQ(view.lineOf(offset), expected[offset].line) << "byte " << offset;
    }
    EXPECT_EQ(view.lineStarts(), (std::vector<long>{0, 3, 4, 6}));
}

// A board the game cannot read fails with the game's own reason, and its
// bytes still have places (levelcheck puts the reason at line 1, column 1).
TEST(LevelFileView, UnreadableBoardsGiveTheGamesReason)
{
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "the first line is empty, so the board has no cells"},
        {"\nSE\n", "the first line is empty, so the board has no cells"},
        {"\r\n", "the first line is empty, so the board has no cells"},
        {std::string(MAX_LEVEL_CELLS + 1, '_'), "the first line is longer than 4194304 cells"},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> bytes = bytesOf(c.text);
        LevelFileView view;
        const char* error = "";
        EXPECT_FALSE(view.read(bytes, "x", &error));
        EXPECT_STREQ(error, c.reason);
        EXPECT_EQ(view.place(0).line, 1);
    }
}

// The level the view read is the one the game reads from the same bytes,
// and once handed over it is the caller's.
TEST(LevelFileView, HandsOverTheLevelTheGameReads)
{
    const std::string text = "#S#\n_o_\r\n=E~\n@12@Mixed@";
    const std::vector<unsigned char> bytes = bytesOf(text);
    LevelFileView view;
    const char* error = "";
    ASSERT_TRUE(view.read(bytes, "x", &error)) << error;

    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    ASSERT_NE(file, nullptr);
    LevelFile direct;
    ASSERT_TRUE(readLevel(file, "x", direct, &error)) << error;
    std::fclose(file);

    LevelFile taken = view.takeLevel();
    EXPECT_EQ(view.level().tiles, nullptr);
    ASSERT_EQ(taken.width * taken.height, direct.width * direct.height);
    EXPECT_EQ(std::vector<unsigned char>(taken.tiles, taken.tiles + taken.width * taken.height),
              std::vector<unsigned char>(direct.tiles, direct.tiles + direct.width * direct.height));
    EXPECT_EQ(taken.timeLimit, 12);
    EXPECT_STREQ(taken.title, direct.title);
    // Its places stay with the view.
    EXPECT_EQ(view.cellAt(1, 2), 10);
    EXPECT_EQ(view.place(view.cellAt(1, 2)).line, 3);
    freeLevel(taken);
    freeLevel(direct);
}

class Playable : public LevelFolder {};

// The game's own check of a level file reads it through the view: a board
// whose start is dropped, or that does not read, is refused in levelcheck's
// words, and a playable one comes with its bytes as they were.
TEST_F(Playable, RefusesWhatTheViewFindsUnplayable)
{
    // clang-format off
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {"#SE#\n@9@Fine@", ""},
        {"#_E#\n@9@No start@", "f.txt: error: no start cell 'S': the ball has no place to start"},
        {"\n#SE#\n", "f.txt:1:1: error: the game cannot read this board: the first line is empty, so the board has no "
                     "cells"},
    };
    // clang-format on
    for (const auto& c : cases) {
        writeFile("f.txt", c.text);
        LevelFile level;
        std::string problem, bytes;
        const bool plays = readPlayableLevel("f.txt", "f.txt", "f.txt", level, &problem, nullptr, &bytes);
        EXPECT_EQ(plays, c.problem.empty()) << c.text;
        if (plays) {
            EXPECT_EQ(bytes, c.text);
            EXPECT_STREQ(level.title, "Fine");
            freeLevel(level);
        } else {
            EXPECT_EQ(problem, c.problem);
        }
    }
}

} // namespace
