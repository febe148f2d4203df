// Reading a level file and putting it into play: the board, the time limit
// and title, the limits, bad files, and the record a load leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/clock.h"
#include "game/input.h"
#include "level/level.h"
#include "level_fixture.h"

namespace {

// Checks how the bytes of a level file become the state of play. The tests on the LevelFolder
// fixture put level files into its temporary folder, prepare the global game record, call
// loadLevel and compare game with the expected values. The ReadLevel tests hand readLevel a stream
// over memory instead and check its result, its error text and the board it leaves. loadLevel both
// reads and writes game, so the level number and any leftover state have to be in place before the
// call. tickSource and readJoystickButton lie outside game, so a test that replaces one puts it
// back itself.
const char* const FIRST_STEPS =
    "#######\n"
    "#S_o_E#\n"
    "#_~=_.#\n"
    "#######\n"
    "@30@First steps@";

std::vector<int> grid()
{
    // Cells lie row by row: column x of row y is entry y * levelWidth + x. The size comes from
    // game, so this describes the board of the latest load.
    return std::vector<int>(game.tiles, game.tiles + game.levelWidth * game.levelHeight);
}

// One mask per cell, in the order of grid, with one bit for each neighbour that is a wall. The top
// left corner of FIRST_STEPS has walls to its east (0x40) and south (0x10), hence 0x50.
std::vector<int> masks()
{
    return std::vector<int>(game.wallMask, game.wallMask + game.levelWidth * game.levelHeight);
}

// A clock that stands still, so the times a load stores can be compared exactly.
Uint32 fixedTicks()
{
    return 4321;
}

class Level : public LevelFolder {};

TEST_F(Level, FirstStepsLoadsGridMasksCoinStartAndCamera)
{
    tickSource = fixedTicks;
    writeLevel(0, FIRST_STEPS);
    // Leftovers of an earlier play. The load has to clear the motion, the roll distance and, as no
    // key is held, the direction flag, but the score must carry over.
    game.velX = 3;
    game.driveY = 2;
    game.keyRight = 1;
    game.rollDistance = 5;
    game.score = 77;
    loadLevel();

    EXPECT_EQ(game.levelWidth, 7);
    EXPECT_EQ(game.levelHeight, 4);
    // clang-format off
    EXPECT_EQ(grid(), (std::vector<int>{24, 24, 24, 24, 24, 24, 24,
                                        24, 2, 1, 5, 1, 3, 24,
                                        24, 1, 26, 25, 1, 0, 24,
                                        24, 24, 24, 24, 24, 24, 24}));
    // clang-format on
    // clang-format off
    EXPECT_EQ(masks(), (std::vector<int>{0x50, 0x4C, 0x44, 0x44, 0x44, 0x64, 0x14,
                                         0x91, 0x8F, 0x83, 0x83, 0x83, 0xE3, 0x13,
                                         0x31, 0x3E, 0x38, 0x38, 0x38, 0xF8, 0x19,
                                         0x41, 0x46, 0x44, 0x44, 0x44, 0xC4, 0x05}));
    // clang-format on
    EXPECT_EQ(game.timeLimit, 30);
    EXPECT_STREQ(game.levelName, "First steps");
    // A cell is 32 pixels wide and positions are cell centres: the S in column 1 of row 1 gives 1
    // * 32 + 16 = 48 both ways.
    EXPECT_EQ(game.startX, 48.0f);
    EXPECT_EQ(game.startY, 48.0f);
    EXPECT_EQ(game.ballX, 48.0f);
    EXPECT_EQ(game.ballY, 48.0f);
    // The camera is the offset that brings the ball to (160, 120): 160 - 48 = 112 and 120 - 48 =
    // 72.
    EXPECT_EQ(game.cameraX, 112.0f);
    EXPECT_EQ(game.cameraY, 72.0f);
    ASSERT_EQ(game.coinCount, 1);
    // The "o" stands in column 3 of row 1: 3 * 32 + 16 = 112.
    EXPECT_EQ(game.coins[0].x, 112.0f);
    EXPECT_EQ(game.coins[0].y, 48.0f);
    EXPECT_EQ(game.coins[0].color, 0xFFFF00u);
    EXPECT_EQ(game.coins[0].radius, 8);
    EXPECT_EQ(game.coins[0].taken, 0);
    EXPECT_EQ(game.velX, 0.0f);
    EXPECT_EQ(game.driveY, 0.0f);
    EXPECT_EQ(game.keyRight, 0);
    EXPECT_EQ(game.rollDistance, 0.0f);
    EXPECT_EQ(game.score, 77);
    // Both times come from the same tick value, so the level starts with no time used.
    EXPECT_EQ(game.simClock, 4321);
    EXPECT_EQ(game.levelStartTime, 4321);
    // SetUp renews game only, so the real clock has to be put back here for the tests that follow.
    tickSource = SDL_GetTicks;
}

// Boards whose layout the bytes decide, each with the grid it must give.
struct BoardCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the list.
    const char* name;
    const char* bytes;
    // Bytes before the first line end, blanks and control bytes included: "S\t_" is 3 wide
    // although it gives only 2 cells.
    int width;
    // In these cases the number of line ends before the first "@" or the end of the file; "\r\n"
    // counts once.
    int height;
    // Cells are filled in file order without regard to line ends. Tabs, blanks and the byte 0x01
    // give no cell, and a visible byte without a code of its own gives 1.
    std::vector<int> tiles;
    // 10 without sections. In BlankEndsFirstLine the 3 x 2 board takes "@" and "5" as its last two
    // cells, so the next "@" opens the time field: it reads "A", which gives 0, and nothing is
    // left for the title.
    int timeLimit;
    // The level's file name when there are no sections.
    const char* title;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoardCase; without it a failure would show the struct as raw bytes.
void PrintTo(const BoardCase& c, std::ostream* os)
{
    *os << c.name;
}

// LevelFolder already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Boards : public LevelFolder, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(Boards, GiveTheirGrid)
{
    const BoardCase& c = GetParam();
    writeLevel(0, c.bytes);
    loadLevel();
    EXPECT_EQ(game.levelWidth, c.width);
    EXPECT_EQ(game.levelHeight, c.height);
    EXPECT_EQ(grid(), c.tiles);
    EXPECT_EQ(game.timeLimit, c.timeLimit);
    EXPECT_STREQ(game.levelName, c.title);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    LevelFiles, Boards,
    ::testing::Values(
        BoardCase{"LineFeeds", "S_\n_E\n@5@A@", 2, 2, {2, 1, 1, 3}, 5, "A"},
        BoardCase{"CarriageReturnLineFeeds", "S_\r\n_E\r\n@5@A@", 2, 2, {2, 1, 1, 3}, 5, "A"},
        BoardCase{"CarriageReturns", "S_\r_E\r@5@A@", 2, 2, {2, 1, 1, 3}, 5, "A"},
        // The last row directly followed by "@" is no row of its own: it is
        // skipped in the search for the "@".
        BoardCase{"AtAfterLastRow", "S_\n_E@5@A@", 2, 1, {2, 1}, 5, "A"},
        // Without sections a last row without line end is lost too.
        BoardCase{"NoSectionsNoLastLineEnd", "S_\n_E", 2, 1, {2, 1}, 10, "level0.txt"},
        BoardCase{"NoSections", "S_\n_E\n", 2, 2, {2, 1, 1, 3}, 10, "level0.txt"},
        // An empty line adds a row that runs on into the sections part: "@",
        // "1" and "E" take its cells, and the fields come from what follows.
        BoardCase{"EmptyLineBeforeAt", "S__\n__E\n\n@1E@7@Tail@", 3, 3,
                  {2, 1, 1, 1, 1, 3, 1, 1, 3}, 7, "Tail"},
        // A blank at the end of the first line widens the board, which then
        // runs on into the sections part as well.
        BoardCase{"BlankEndsFirstLine", "S_ \n_E\n@5@A@", 3, 2, {2, 1, 1, 3, 1, 1}, 0, ""},
        // Cells come from the cell bytes alone; a short row continues on the next.
        BoardCase{"SpreadCells", "S\t_\n \x01_E__\n@5@A@", 3, 2, {2, 1, 1, 3, 1, 1}, 5, "A"},
        BoardCase{"UnknownBytesArePlainFloor", "SxE\n\x7f\xff.\n@5@A@", 3, 2, {2, 1, 3, 1, 1, 0},
                  5, "A"},
        BoardCase{"EveryCellCharacter", "._SEo<>^v#=~\n@1@All@", 12, 1,
                  {0, 1, 2, 3, 5, 10, 11, 12, 13, 24, 25, 26}, 1, "All"},
        BoardCase{"LowercaseIsNoCellCharacter", "sevOV\n@1@x@", 5, 1, {1, 1, 13, 1, 1}, 1, "x"}),
    [](const ::testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });
// clang-format on

struct FieldCase {
    const char* name;
    // Follows the one-row board "SE\n", so it starts where the search for the first "@" begins.
    const char* sections;
    // The whole number the field starts with, blanks before it allowed: " -5 " gives -5. No digits
    // give 0, and values beyond 99999 on either side of 0 are held at that bound.
    int timeLimit;
    // Runs to the next "@" or to the end of the file, line ends included.
    const char* title;
};

void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

class Fields : public LevelFolder, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(Fields, GiveTimeLimitAndTitle)
{
    writeLevel(0, std::string("SE\n") + GetParam().sections);
    loadLevel();
    EXPECT_EQ(game.timeLimit, GetParam().timeLimit);
    EXPECT_STREQ(game.levelName, GetParam().title);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    LevelFiles, Fields,
    ::testing::Values(FieldCase{"EmptyTimeIsZero", "@@T@", 0, "T"},
                      FieldCase{"SignedTime", "@ -5 @T@", -5, "T"},
                      FieldCase{"TextTime", "@abc@T@", 0, "T"},
                      FieldCase{"EndsAfterTimeField", "@12@", 12, ""},
                      FieldCase{"EndsInsideTimeField", "@12", 12, ""},
                      FieldCase{"TitleClosedByEndOfFile", "@3@Two words\n", 3, "Two words\n"},
                      FieldCase{"BytesAfterTitleUnread", "@3@T@9@more", 3, "T"},
                      FieldCase{"SkipsToFirstAt", "junk\n@4@T@", 4, "T"},
                      FieldCase{"HugeTimeIsClamped", "@99999999999999999999@T@", 99999, "T"},
                      FieldCase{"HugeNegativeTimeIsClamped", "@-99999999999999999999@T@", -99999,
                                "T"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Level, LongFieldsKeepTheirFirst79Bytes)
{
    std::string title(200, 'x');
    // The time field is cut to 79 sevens, still far too large a number, so it ends up at the bound
    // of 99999.
    writeLevel(0, "SE\n@" + std::string(100, '7') + "@" + title + "@");
    loadLevel();
    EXPECT_EQ(std::string(game.levelName), std::string(79, 'x'));
    EXPECT_EQ(game.timeLimit, 99999);
}

TEST_F(Level, CellsTheFileLeavesUnsetArePlainFloor)
{
    // Three line ends and a width of 3 make a 3 x 3 board, but the file has only 3 cell bytes; the
    // other 6 cells must come out as 1.
    writeLevel(0, "S_E\n\n\n");
    loadLevel();
    EXPECT_EQ(grid(), (std::vector<int>{2, 1, 3, 1, 1, 1, 1, 1, 1}));
}

TEST_F(Level, LaterStartCellWinsAndMissingStartKeepsThePreviousOne)
{
    // The last S in file order is the one in column 1 of row 1, so the start is (48, 48).
    writeLevel(0, "S_S\n_S_\n@1@A@");
    writeLevel(1, "___\n_E_\n@1@B@");
    loadLevel();
    EXPECT_EQ(game.startX, 48.0f);
    EXPECT_EQ(game.startY, 48.0f);
    // Level 1 has no S, so the start found in level 0 has to survive in game. The check of
    // levelNumber below makes sure that level 1 was loaded and not level 0 once more.
    game.levelNumber = 1;
    loadLevel();
    EXPECT_EQ(game.levelNumber, 1);
    EXPECT_EQ(game.ballX, 48.0f);
    EXPECT_EQ(game.ballY, 48.0f);
    EXPECT_EQ(game.cameraX, 112.0f);
}

TEST_F(Level, NoStartCellEverStartsAtTheOrigin)
{
    writeLevel(0, "__\n_E\n@1@A@");
    loadLevel();
    EXPECT_EQ(game.ballX, 0.0f);
    EXPECT_EQ(game.ballY, 0.0f);
    EXPECT_EQ(game.cameraX, 160.0f);
    EXPECT_EQ(game.cameraY, 120.0f);
}

TEST_F(Level, AfterTheLastLevelComesLevelZero)
{
    writeLevel(0, "SE\n@1@Zero@");
    writeLevel(1, "SE\n@1@One@");
    game.levelNumber = 1;
    loadLevel();
    EXPECT_STREQ(game.levelName, "One");
    // There is no level2.txt, so the load goes back to level 0 and must correct levelNumber as
    // well.
    game.levelNumber = 2;
    loadLevel();
    EXPECT_EQ(game.levelNumber, 0);
    EXPECT_STREQ(game.levelName, "Zero");
}

TEST_F(Level, CoinsComeInRowMajorOrderAndComeBackOnReload)
{
    writeLevel(0, "S____o\no_____\n@1@A@");
    loadLevel();
    ASSERT_EQ(game.coinCount, 2);
    // Column 5 of row 0 gives 5 * 32 + 16 = 176 and 16; column 0 of row 1 gives 16 and 48.
    EXPECT_EQ(game.coins[0].x, 176.0f);
    EXPECT_EQ(game.coins[0].y, 16.0f);
    EXPECT_EQ(game.coins[1].x, 16.0f);
    EXPECT_EQ(game.coins[1].y, 48.0f);
    // Marks a coin as taken by hand, as play would; the reload has to build the list and the count
    // anew.
    game.coins[1].taken = 1;
    game.coinsTaken = 1;
    loadLevel();
    ASSERT_EQ(game.coinCount, 2);
    EXPECT_EQ(game.coins[1].taken, 0);
    EXPECT_EQ(game.coinsTaken, 0);
}

TEST_F(Level, BallDotsGoBackToRest)
{
    float rest[30], dots[30];
    for (int i = 0; i < 30; ++i) {
        rest[i] = static_cast<float>(i);
        // No rest value is -1, so a dot the load fails to copy shows up.
        dots[i] = -1;
    }
    game.ballDotsRest = rest;
    game.ballDots = dots;
    writeLevel(0, "SE\n@1@A@");
    loadLevel();
    EXPECT_EQ(std::vector<float>(dots, dots + 30), std::vector<float>(rest, rest + 30));
    // Both arrays are locals of this test, so game must not keep pointing at them.
    game.ballDotsRest = nullptr;
    game.ballDots = nullptr;
}

struct MaskCase {
    const char* name;
    // Has to end with a line end: "@1@A@" is appended directly, and a last row without one would
    // be lost.
    const char* board;
    // A bit names the direction from the cell to the wall, so the cell above a lone wall gets
    // WALL_S. Places off the board add nothing: the single cell "#" has mask 0.
    std::vector<int> masks;
};

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << c.name;
}

class Masks : public LevelFolder, public ::testing::WithParamInterface<MaskCase> {};

// In NoWrap entry 2 ends row 0 and entry 3, a wall, starts row 1. They are adjacent in memory
// only, so entry 2 gets WALL_S from the wall below it and no WALL_E.
TEST_P(Masks, MarkWallNeighbours)
{
    writeLevel(0, std::string(GetParam().board) + "@1@A@");
    loadLevel();
    EXPECT_EQ(masks(), GetParam().masks);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WallMask, Masks,
    ::testing::Values(
        MaskCase{"LoneWall", "S__\n_#_\n___\n",
                 {WALL_SE, WALL_S, WALL_SW, WALL_E, 0, WALL_W, WALL_NE, WALL_N, WALL_NW}},
        // Neighbours never wrap from one row's end to the next row's start.
        MaskCase{"NoWrap", "___\n#_#\n___\n",
                 {WALL_S, WALL_SW | WALL_SE, WALL_S, 0, WALL_W | WALL_E, 0, WALL_N,
                  WALL_NW | WALL_NE, WALL_N}},
        MaskCase{"LoneWallCell", "#\n", {0}},
        MaskCase{"WallBlock", "###\n###\n###\n",
                 {0x70, 0x7C, 0x1C, 0xF1, 0xFF, 0x1F, 0xC1, 0xC7, 0x07}},
        MaskCase{"VoidIsNoWall", "...\n.S.\n...\n", {0, 0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });
// clang-format on

// The reader on a stream, as the level tools and the fuzzer use it.
TEST(ReadLevel, ReadsFromMemoryAndRejectsBoardsWithoutCells)
{
    // The case with 2049 cells in its first line has 4196353 rows, over 8.5 billion cells. That is
    // more than 32 bits hold, so the size check must not work on a wrapped product.
    struct Case {
        std::string bytes;
        bool ok;
    } cases[] = {
        {"S_E\n@1@A@", true},
        {"", false},
        {"\n", false},
        {"\nS_E\n", false},
        {std::string(2049, '_') + "\n" + std::string(2048 * 2049, '\n'), false},
        {std::string(MAX_LEVEL_CELLS + 1, '_'), false},
        {std::string(100000, '_'), true},
    };
    for (Case& c : cases) {
        // fmemopen wants a writable buffer, hence the non-const cases. The size takes in the
        // string's closing NUL, which the reader meets as one more byte.
        std::FILE* file = fmemopen(&c.bytes[0], c.bytes.size() + 1, "rb");
        // fmemopen of an empty buffer needs a size of at least 1; drop the NUL.
        if (c.bytes.empty()) {
            std::fclose(file);
            file = fmemopen(nullptr, 1, "w+b");
        }
        ASSERT_NE(file, nullptr);
        LevelFile level;
        const char* error = nullptr;
        bool ok = readLevel(file, "mem", level, &error);
        std::fclose(file);
        EXPECT_EQ(ok, c.ok) << c.bytes.substr(0, 20);
        // After a successful read the caller owns the board and must free it; a failed read leaves
        // no tiles behind and sets the error.
        if (ok) {
            EXPECT_NE(level.tiles, nullptr);
            freeLevel(level);
        } else {
            EXPECT_NE(error, nullptr);
            EXPECT_EQ(level.tiles, nullptr);
        }
    }
}

// A first line longer than any board is not read to its end, and no stream is
// read past the largest a level file may be: a stream without end (a device,
// a file still growing) cannot keep the reader going.
TEST(ReadLevel, ReadsNoFurtherThanItNeedsOrMay)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* error; // nullptr: it reads
        long readTo;       // where the stream is left, -1: anywhere
    };
    // A valid board of one row, so in the cases built on it only the length of the rest decides.
    const std::string lead = "S_E\n";
    // The title case adds up to one byte too many: 4 for lead, 3 for "@1@" and the limit less 6
    // for the title.
    const Case cases[] = {
        {"a first line of 8 MB", std::string(8 << 20, '_'), "the first line is longer than 4194304 cells",
         MAX_LEVEL_CELLS + 1},
        {"a file of the largest size", lead + std::string(MAX_LEVEL_FILE_BYTES - lead.size(), ' '), nullptr, -1},
        {"one byte more, before any \"@\"", lead + std::string(MAX_LEVEL_FILE_BYTES - lead.size() + 1, ' '),
         "the file is longer than the 4200448 bytes a level file may hold", -1},
        {"one byte more in the title", lead + "@1@" + std::string(MAX_LEVEL_FILE_BYTES - lead.size() - 2, 'T'),
         "the file is longer than the 4200448 bytes a level file may hold", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.bytes;
        // No room for the NUL here: one more byte would push the file of the largest size over the
        // limit.
        std::FILE* file = fmemopen(&bytes[0], bytes.size(), "rb");
        ASSERT_NE(file, nullptr);
        LevelFile level;
        const char* error = nullptr;
        const bool ok = readLevel(file, "mem", level, &error);
        // The position has to be taken before the stream is closed.
        const long at = std::ftell(file);
        std::fclose(file);
        if (!c.error) {
            EXPECT_TRUE(ok) << error;
            freeLevel(level);
            continue;
        }
        ASSERT_FALSE(ok);
        EXPECT_STREQ(error, c.error);
        EXPECT_EQ(level.tiles, nullptr);
        EXPECT_EQ(level.title, nullptr);
        // With 4194304 cells allowed, the reader needs one byte more to know that the line is too
        // long, and must stop there.
        if (c.readTo >= 0) {
            EXPECT_EQ(at, c.readTo);
        }
    }
}

// A key or button held through a load sends no new press, so the load takes
// the direction flags from what is held at that moment.
int joystickStandIn;
// Only an address to compare: there is no SDL joystick behind it, so it must never reach a real
// SDL call.
SDL_Joystick* const fakeJoystick = reinterpret_cast<SDL_Joystick*>(&joystickStandIn);
// Bit n stands for button n: 0x44 means that buttons 2 and 6 are held.
unsigned buttonsHeld;
Uint8 fakeButton(SDL_Joystick* joystick, int button)
{
    EXPECT_EQ(joystick, fakeJoystick);
    return (buttonsHeld >> button) & 1;
}

// Each row sets the held keys and buttons, loads the level and compares the four flags. Keys and
// buttons add up, and opposite directions do not cancel: buttons 2 and 6 with the down arrow give
// left, down and right together.
TEST_F(Level, DirectionsHeldThroughALoadKeepSteering)
{
    struct Row {
        const char* name;
        std::vector<int> keys;
        bool joystick;
        unsigned buttons;
        int up, left, down, right;
    };
    const Row rows[] = {
        {"nothing held", {}, true, 0, 0, 0, 0, 0},
        {"right arrow", {SDLK_RIGHT}, false, 0, 0, 0, 0, 1},
        {"up and left arrows", {SDLK_UP, SDLK_LEFT}, false, 0, 1, 1, 0, 0},
        {"other keys", {SDLK_SPACE, SDLK_RETURN, SDLK_a}, false, 0, 0, 0, 0, 0},
        {"button 0 is up", {}, true, 1u << 0, 1, 0, 0, 0},
        {"button 3 is left and down", {}, true, 1u << 3, 0, 1, 1, 0},
        {"button 7 is right and up", {}, true, 1u << 7, 1, 0, 0, 1},
        {"buttons 2 and 6 and the down arrow", {SDLK_DOWN}, true, (1u << 2) | (1u << 6), 0, 1, 1, 1},
        {"start, quit and higher buttons", {}, true, 0xFF00u, 0, 0, 0, 0},
        {"no joystick open: buttons unread", {}, false, 0xFFu, 0, 0, 0, 0},
    };
    Uint8 (*savedButton)(SDL_Joystick*, int) = readJoystickButton;
    readJoystickButton = fakeButton;
    // SDL keeps the held keys in one array, there before any video mode.
    int keyCount = 0;
    // SDL hands out its own array, so writing to it makes a key count as held without any event.
    Uint8* keyState = SDL_GetKeyState(&keyCount);
    // SDLK_LEFT is the highest key code in the rows, so this bound covers every write below.
    ASSERT_GT(keyCount, SDLK_LEFT);
    writeLevel(0, FIRST_STEPS);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (int key : r.keys)
            keyState[key] = 1;
        buttonsHeld = r.buttons;
        game.joystick = r.joystick ? fakeJoystick : nullptr;
        // All flags start at 1, so an expected 0 proves that the load cleared the flag.
        game.keyUp = game.keyLeft = game.keyDown = game.keyRight = 1;
        loadLevel();
        EXPECT_EQ(game.keyUp, r.up);
        EXPECT_EQ(game.keyLeft, r.left);
        EXPECT_EQ(game.keyDown, r.down);
        EXPECT_EQ(game.keyRight, r.right);
        // Releases the keys, or they would still count as held in the next row.
        for (int key : r.keys)
            keyState[key] = 0;
    }
    game.joystick = nullptr;
    readJoystickButton = savedButton;
}

using LevelDeath = LevelFolder;

TEST_F(LevelDeath, MissingLevelZeroEndsWithStatusOne)
{
    // EXPECT_EXIT runs the load in a child process, so its exit does not end the test program, and
    // matches the pattern against what the child wrote to stderr.
    EXPECT_EXIT(loadLevel(), ::testing::ExitedWithCode(1), "^Unable to open level0.txt: No such file or directory\n$");
}

TEST_F(LevelDeath, UnreadableLevelZeroEndsWithStatusOne)
{
    // The empty first line gives a board width of 0, so the file opens but cannot be used.
    writeLevel(0, "\nSE\n@1@A@");
    EXPECT_EXIT(loadLevel(), ::testing::ExitedWithCode(1), "^Unable to read level0.txt: .+\n$");
}

TEST_F(LevelDeath, AFolderNamedLikeALevelReportsItsReadError)
{
    // On Linux a folder can be opened for reading and only the read fails, hence "Unable to read"
    // and not "Unable to open".
    ASSERT_EQ(mkdir("level0.txt", 0755), 0);
    EXPECT_EXIT(loadLevel(), ::testing::ExitedWithCode(1), "^Unable to read level0.txt: Is a directory\n$");
}

TEST_F(LevelDeath, UnreadableLevelFallsBackToLevelZero)
{
    writeLevel(0, "SE\n@1@Zero@");
    // This file exists but has no cells, so the fallback to level 0 covers bad files as well as
    // missing ones.
    writeLevel(3, "\n");
    game.levelNumber = 3;
    loadLevel();
    EXPECT_EQ(game.levelNumber, 0);
    EXPECT_STREQ(game.levelName, "Zero");
}

} // namespace
