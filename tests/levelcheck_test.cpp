// The level checker run as level makers run it: the built program on small
// level files in a temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "SDL.h"

#include "level/levelcheck.h"
#include "render/font.h"
#include "render_helpers.h"
#include "tool_run.h"

namespace {

class LevelCheck : public ToolFolder {
protected:
    void SetUp() override
    {
        ToolFolder::SetUp();
        writeFont(folder + "/font.bmp", 10);
    }

    // A 16-pixel font strip for codes 33 to 126 in which every glyph advances
    // by `advance` pixels, except "|", which advances by 1. A space advances
    // by 8 (half the cell).
    static void writeFont(const std::string& path, int advance)
    {
        const int w = 16, cells = 94;
        SDL_Surface* strip = SDL_CreateRGBSurface(SDL_SWSURFACE, w, w * cells, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        ASSERT_NE(strip, nullptr);
        SDL_FillRect(strip, nullptr, 0);
        Uint32* pixels = static_cast<Uint32*>(strip->pixels);
        const int pitch = strip->pitch / 4;
        for (int k = 0; k < cells; ++k) {
            int left = 2, right = 33 + k == '|' ? 3 : 2 + advance;
            pixels[(k * w + 8) * pitch + left] = 0xFFFFFF;
            pixels[(k * w + 9) * pitch + right] = 0x404040;
        }
        ASSERT_EQ(SDL_SaveBMP(strip, path.c_str()), 0);
        SDL_FreeSurface(strip);
    }

    static ToolRun run(const std::string& arguments, bool withErrors = true)
    {
        return runTool("levelcheck", arguments, withErrors);
    }
};

const char* const EXAMPLE = "#######\n#S_o_E#\n#_~=_.#\n#######\n@30@First steps@\n";

TEST_F(LevelCheck, CleanLevelPrintsItsSummaryAndPasses)
{
    std::string path = write("level1.txt", EXAMPLE);
    ToolRun r = run("'" + path + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("board 7x4, time limit 30s, title 'First steps', start at line 2 column 2, 1 exit, 1 coin"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("0 errors, 0 warnings"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("warning:"), std::string::npos) << r.output;

    // The same board with "\r\n" or "\r" line ends is just as clean.
    for (const char* end : {"\r\n", "\r"}) {
        std::string text = EXAMPLE;
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += std::strlen(end))
            text.replace(at, 1, end);
        ToolRun other = run("--quiet '" + write("other.txt", text) + "'");
        EXPECT_EQ(other.status, 0) << other.output;
        EXPECT_EQ(other.output, "");
    }
}

TEST_F(LevelCheck, QuietPrintsOnlyProblems)
{
    std::string good = write("good.txt", EXAMPLE);
    std::string bad = write("bad.txt", "#####\n#S__#\n#####\n@20@No way out@\n");
    ToolRun r = run("--quiet '" + good + "' '" + bad + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, bad + ": error: no exit 'E': the level cannot be finished\n");
}

struct Case {
    const char* name;
    const char* file;     // level file bytes
    const char* expected; // a line of the report, from the line number on
    int status;
};

// One fixture for each message; `expected` follows "FILE:".
// clang-format off
const Case CASES[] = {
    {"no start", "#####\n#__E#\n#####\n@20@T@\n", " error: no start cell 'S': the ball has no place to start", 1},
    {"no exit", "#####\n#S__#\n#####\n@20@T@\n", " error: no exit 'E'", 1},
    {"exit behind a hole", "######\n#S_.E#\n######\n@20@T@\n",
     "2:2: error: no exit can be reached from the start", 1},
    {"exit behind a wall", "######\n#S_#E#\n######\n@20@T@\n",
     "2:2: error: no exit can be reached from the start", 1},
    {"exit only diagonally", "####\n#S##\n##E#\n####\n@20@T@\n",
     "2:2: error: no exit can be reached from the start", 1},
    // A board's rows do not join end to start: its edges are no way through.
    {"exit only past the right edge", "##S\nE##\n@20@T@\n", "1:3: error: no exit can be reached from the start", 1},
    {"exit only past the left edge", "##E\nS##\n@20@T@\n", "2:1: error: no exit can be reached from the start", 1},
    {"long time field", "#SE#\n@00000000000000000000000000000000000000000000000000000000000000000000000000000020@T@\n",
     "2:2: error: the time-limit field is 80 bytes long, more than 79", 1},
    {"long title", "#SE#\n@20@12345678901234567890123456789012345678901234567890123456789012345678901234567890@\n",
     "2:5: error: the title is 80 bytes long, more than 79", 1},
    {"unreadable board", "\n#SE#\n@20@T@\n", "1:1: error: the game cannot read this board", 1},
    // One cell too few or too many moves every later cell: the board then
    // takes its last cells from the "@" part.
    {"short row", "#####\n#S_E\n#####\n@20@T@\n",
     "2:1: error: line 2 has 4 cells, the first line 5: every cell after it moves to another place on the board "
     "(a tab or blank typed in place of a cell?)\n",
     1},
    {"short row eats the @", "#####\n#S_E\n#####\n@20@T@\n",
     "4:1: error: the board runs into the \"@\" part: its lines hold 14 cells, 5 x 3 = 15 needed", 1},
    // The hint of a tab or blank typed in place of a cell is for short rows only.
    {"tab in place of a cell", "#######\n#S_o_E#\n#_\t=_.#\n#######\n@30@Odd chars@\n",
     "3:1: error: line 3 has 6 cells, the first line 7: every cell after it moves to another place on the board "
     "(a tab or blank typed in place of a cell?)\n",
     1},
    {"tab in place of a cell eats the @", "#######\n#S_o_E#\n#_\t=_.#\n#######\n@30@Odd chars@\n",
     "5:1: error: the board runs into the \"@\" part: its lines hold 27 cells, 7 x 4 = 28 needed", 1},
    {"long row", "####\n#SE_#\n####\n@20@T@\n",
     "2:1: error: line 2 has 5 cells, the first line 4: every cell after it moves to another place on the board\n", 1},
    {"one cell row", "####\n#SE#\n#\n####\n@20@T@\n", "3:1: error: line 3 has 1 cell, the first line 4", 1},
    {"blank in first line", "#### \n#SE#\n####\n@20@T@\n", "1:5: warning: blank in the first line", 1},
    {"empty line before @", "####\n#SE#\n####\n\n@20@T@\n", "4:1: warning: empty line before \"@\"", 1},
    {"empty line before @ eats the @", "####\n#SE#\n####\n\n@20@T@\n",
     "5:1: error: the board runs into the \"@\" part: its lines hold 12 cells, 4 x 4 = 16 needed", 1},
    {"empty line ending a board without sections", "####\n#SE#\n####\n\n", "4:1: warning: empty line in the board", 0},
    {"last row without line end", "####\n#SE#\n####@20@T@\n", "3:1: warning: no line end before \"@\"", 0},
    {"stranger byte", "#####\n#SxE#\n#####\n@20@T@\n", "2:3: warning: 'x' is not a cell character", 0},
    {"high byte", "#####\n#S\xC3" "E#\n#####\n@20@T@\n", "2:3: warning: byte 0xC3 is not a cell character", 0},
    {"title with line end", "####\n#SE#\n####\n@20@Two\nlines@\n", "4:8: warning: the title holds a line end", 0},
    {"title with control byte", "####\n#SE#\n####\n@20@A\x01" "B@\n", "4:6: warning: the title holds byte 0x01", 0},
    {"title closed by the file's end", "####\n#SE#\n####\n@20@Open\n",
     "4:9: warning: the title holds a line end, which the status line cannot show; close the title with \"@\"", 0},
    {"two starts", "######\n#S_SE#\n######\n@20@T@\n",
     "2:2: warning: several start cells: the ball starts on the last one, at line 2 column 4", 0},
    {"no sections", "####\n#SE#\n####\n", " warning: no \"@\" section: the time limit is 10", 0},
    {"time limit of words", "####\n#SE#\n####\n@abc@T@\n",
     "4:2: warning: the time limit 'abc' is not a whole number: the game reads it as 0", 0},
    {"time limit with a fraction", "####\n#SE#\n####\n@12.5@T@\n",
     "4:2: warning: the time limit '12.5' is not a whole number: the game reads it as 12", 0},
    {"empty time limit", "####\n#SE#\n####\n@@T@\n",
     "4:2: warning: the time-limit field is empty: the game reads it as 0", 0},
    {"time limit of 0", "####\n#SE#\n####\n@0@T@\n",
     "4:2: warning: the time limit is 0 s: finishing earns no time bonus", 0},
    {"negative time limit", "####\n#SE#\n####\n@-5@T@\n",
     "4:2: warning: the time limit is -5 s: finishing earns no time bonus", 0},
    {"time limit too long", "####\n#SE#\n####\n@100000@T@\n",
     "4:2: warning: the time limit '100000' is beyond 99999 s: the game reads it as 99999", 0},
    {"time limit too far below 0", "####\n#SE#\n####\n@-99999999999999999999@T@\n",
     "4:2: warning: the time limit '-99999999999999999999' is beyond -99999 s: the game reads it as -99999", 0},
    {"blanks and a sign around the time limit", "####\n#SE#\n####\n@ +30 @T@\n", nullptr, 0},
    {"longest time limit", "####\n#SE#\n####\n@99999@T@\n", nullptr, 0},
    // Every glyph advances 10, a space 8: "'" + 13 glyphs + "', time limit:30s"
    // is 314 pixels, whose shadow ends at column 319.
    {"status line that just fits", "####\n#SE#\n####\n@30@AAAAAAAAAAAAA @\n", nullptr, 0},
    {"status line one pixel too wide", "####\n#SE#\n####\n@30@AAAAAAAAAAAAA |@\n",
     "4:5: warning: the status line \"'AAAAAAAAAAAAA |', time limit:30s\" is 315 pixels wide and runs 1 pixels past "
     "the right edge of the screen",
     0},
};
// clang-format on

TEST_F(LevelCheck, ReportsEachProblemWithItsPlace)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        std::string path = write("case.txt", c.file);
        ToolRun r = run("'" + path + "'");
        EXPECT_EQ(r.status, c.status) << r.output;
        if (c.expected) {
            EXPECT_NE(r.output.find(path + ":" + c.expected), std::string::npos) << r.output;
        } else {
            EXPECT_EQ(r.output.find("warning:"), std::string::npos) << r.output;
            EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
        }
    }
}

// A warning repeated on one line is given once there, with how often; the
// list stops at 100 problems, errors first, and says how many it leaves out.
TEST_F(LevelCheck, RepeatedWarningsAreCountedAndTheListIsCut)
{
    const std::string stray = " is not a cell character: its cell plays as floor";
    std::string path = write("case.txt", "#######\n#SxxxE#\n#xyxy_#\n#S_#S_#\n#S_S_S#\n#######\n@20@T@\n");
    ToolRun r = run("--quiet '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string starts = ": warning: several start cells: the ball starts on the last one, at line 5 column 6";
    EXPECT_EQ(r.output,
              path + ":2:2" + starts + "\n" + path + ":2:3: warning: 'x'" + stray + " (3 times on this line)\n" + path +
                  ":3:2: warning: 'x'" + stray + " (2 times on this line)\n" + path + ":3:3: warning: 'y'" + stray +
                  " (2 times on this line)\n" + path + ":4:2" + starts + " (2 times on this line)\n" + path + ":5:2" +
                  starts + " (2 times on this line)\n");

    // 150 lines with a stray byte each, then a long row: its error is
    // listed, with the first 99 warnings.
    std::string board = "#####\n#S_E#\n";
    for (int i = 0; i < 150; ++i)
        board += "#_x_#\n";
    board += "#____#\n#####\n@20@T@\n";
    path = write("case.txt", board);
    r = run("'" + path + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(path + ":153:1: error: line 153 has 6 cells"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(path + ":101:3: warning: 'x'"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(path + ":102:3: warning: 'x'"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(path +
                            ": note: 51 more warnings not listed (at most 100 problems are listed for a file, "
                            "errors first)\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(path + ": 1 error, 150 warnings\n"), std::string::npos) << r.output;

    // The largest board, all stray bytes but its start and exit: a line each
    // for the first 100 of its 2048 lines, not 4,194,304 lines.
    const int side = 2048;
    board = "S" + std::string(side - 2, 'x') + "E\n";
    for (int row = 1; row < side; ++row)
        board += std::string(side, 'x') + "\n";
    path = write("case.txt", board + "@30@X@\n");
    r = run("--quiet '" + path + "'");
    EXPECT_EQ(r.status, 0);
    int lines = 0;
    for (char c : r.output)
        lines += c == '\n';
    EXPECT_EQ(lines, 101) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find(path + ":100:1: warning: 'x'" + stray + " (2048 times on this line)\n"), std::string::npos);
    EXPECT_NE(r.output.find(path + ": note: 1948 more warnings not listed"), std::string::npos)
        << r.output.substr(0, 2000);
}

TEST_F(LevelCheck, CellsTheReaderLeavesUnsetCountAsFloorForTheWayOut)
{
    ToolRun r = run("'" + write("case.txt", "######\n#SxxE#\n######\n@20@T@\n") + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
}

TEST_F(LevelCheck, NamedFontOverridesTheOneBesideTheLevel)
{
    // Beside the level every glyph advances 10 and the line fits; the named
    // font's glyphs advance 11, which makes it 13 pixels too wide.
    writeFont(folder + "/wide.bmp", 11);
    std::string path = write("case.txt", "####\n#SE#\n####\n@30@AAAAAAAAAAAAA @\n");
    EXPECT_EQ(run("--quiet '" + path + "'").output, "");
    ToolRun r = run("--quiet --font '" + folder + "/wide.bmp' '" + path + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("runs 29 pixels past"), std::string::npos) << r.output;
}

// A level with no font beside it is measured with the game's own font,
// found where the game finds its images: for this build, its source tree's,
// wherever the build was made (cmake -S . -B /elsewhere too).
TEST_F(LevelCheck, WithoutAFontBesideTheLevelTheGamesOwnMeasuresIt)
{
    ASSERT_EQ(mkdir((folder + "/no-font").c_str(), 0755), 0);
    const std::string path = write("no-font/wide.txt", "#SE#\n@30@" + std::string(70, 'W') + "@\n");
    const ToolRun withGames = run("--quiet --font '" ROLLAWAY_SOURCE_DIR "/data/font.bmp' '" + path + "'");
    ASSERT_NE(withGames.output.find("pixels past the right edge of the screen"), std::string::npos) << withGames.output;
    const ToolRun found = run("--quiet '" + path + "'");
    EXPECT_EQ(found.status, withGames.status);
    EXPECT_EQ(found.output, withGames.output);
}

TEST_F(LevelCheck, LevelAfterAGapInTheFolderIsNeverReached)
{
    const std::string zero = write("level0.txt", EXAMPLE), two = write("level2.txt", EXAMPLE);
    const std::string gap = two + ": warning: there is no level1.txt beside it, so the game never reaches this level";
    ToolRun r = run("--quiet '" + zero + "' '" + two + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, gap + "\n");
    // One file alone is checked as a level, not as part of a set.
    EXPECT_EQ(run("--quiet '" + two + "'").output, "");
    // Without level 0 the game does not start.
    std::remove(zero.c_str());
    const std::string one = write("level1.txt", EXAMPLE);
    r = run("--quiet '" + one + "' '" + two + "'");
    EXPECT_NE(r.output.find(one +
                            ": warning: there is no level0.txt beside it, so the game never reaches this "
                            "level (and does not start at all)"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find(two + ":"), std::string::npos) << r.output;
}

TEST_F(LevelCheck, BadCommandLineAndUnreadableFiles)
{
    for (const char* arguments : {"", "--frobnicate x.txt"}) {
        ToolRun r = run(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_NE(r.output.find("usage: levelcheck"), std::string::npos) << r.output;
    }
    EXPECT_EQ(run("--font '" + folder + "/missing.bmp' x.txt").status, 2);
    // A file that cannot be read outranks an error in another one.
    const std::string bad = write("bad.txt", "#####\n#S__#\n#####\n@20@No way out@\n");
    for (const std::string& missing : {folder + "/missing.txt", folder}) {
        ToolRun r = run("'" + bad + "' '" + missing + "'");
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(missing + ": error: cannot read the file: "), std::string::npos) << r.output;
    }

    ToolRun help = run("--help", false);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: levelcheck", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("Exit status:"), std::string::npos) << help.output;
}

} // namespace

namespace {

// The status is the worst of all files, whatever their order.
TEST_F(LevelCheck, StatusIsTheWorstOfAllFiles)
{
    const std::string good = write("good.txt", "#####\n#S_E#\n#####\n@20@Good@\n");
    const std::string noExit = write("noexit.txt", "#####\n#S__#\n#####\n@20@No exit@\n");
    const std::string missing = folder + "/missing.txt";
    struct Case {
        std::string files;
        int status;
    };
    const Case cases[] = {
        {"'" + missing + "' '" + good + "'", 2},
        {"'" + good + "' '" + missing + "'", 2},
        {"'" + noExit + "' '" + good + "'", 1},
        {"'" + missing + "' '" + noExit + "' '" + good + "'", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run("--quiet " + c.files).status, c.status) << c.files;
}

} // namespace

namespace {

// The screen as text leaves it: the game's title line over a plain ground.
std::vector<Uint32> drawnTitleLine()
{
    SDL_FillRect(game.screen, nullptr, 0x203040);
    drawText(5, 5, "'Wide', time limit:30s");
    const Uint32* pixels = static_cast<const Uint32*>(game.screen->pixels);
    return std::vector<Uint32>(pixels, pixels + game.screen->h * game.screen->pitch / 4);
}

// The page checks a level with the game's own font as the game measured it:
// the status line's width comes out as levelcheck's with that font file,
// and the game's font, its glyph metrics and its text stay as they were.
TEST_F(LevelCheck, CheckingWithTheGamesFontLeavesItAsItWas)
{
    const std::string fontFile = ROLLAWAY_SOURCE_DIR "/data/font.bmp";
    game.screen = makeSurface(FRAME_W, FRAME_H);
    ASSERT_NE(game.screen, nullptr);
    SDL_Surface* bmp = SDL_LoadBMP(fontFile.c_str());
    ASSERT_NE(bmp, nullptr);
    game.font = SDL_ConvertSurface(bmp, game.screen->format, SDL_SWSURFACE);
    SDL_FreeSurface(bmp);
    ASSERT_NE(game.font, nullptr);
    measureGlyphs();
    SDL_Surface* const font = game.font;
    const std::vector<int> left(game.glyphLeft, game.glyphLeft + 256);
    const std::vector<int> width(game.glyphWidth, game.glyphWidth + 256);
    const std::vector<Uint32> before = drawnTitleLine();

    const std::string path = write("wide.txt", "#SE#\n@30@" + std::string(70, 'W') + "@\n");
    LevelCheckOptions options;
    options.quiet = true;
    options.font = gameFontMetrics();
    std::string out;
    EXPECT_EQ(checkLevelFile(path.c_str(), options, &out), 0);
    EXPECT_NE(out.find("pixels past the right edge of the screen"), std::string::npos) << out;
    EXPECT_EQ(out, run("--quiet --font '" + fontFile + "' '" + path + "'").output);

    EXPECT_EQ(game.font, font);
    EXPECT_EQ(std::vector<int>(game.glyphLeft, game.glyphLeft + 256), left);
    EXPECT_EQ(std::vector<int>(game.glyphWidth, game.glyphWidth + 256), width);
    EXPECT_TRUE(drawnTitleLine() == before) << "the title line is drawn otherwise after a check";
    SDL_FreeSurface(game.font);
    SDL_FreeSurface(game.screen);
    game = Game();
}

} // namespace
