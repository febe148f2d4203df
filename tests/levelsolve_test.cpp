// The level solver run as level makers run it: the built program on small
// level files in a temporary folder, each outcome with its own exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tools/input_script.h"
#include "level/runfile.h"
#include "tool_run.h"

namespace {

class LevelSolve : public ToolFolder {
protected:
    static std::string readAll(const std::string& path)
    {
        std::string text;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return "(none)";
        char chunk[512];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, n);
        std::fclose(file);
        return text;
    }

    static ToolRun run(const std::string& arguments, bool withErrors = true)
    {
        return runTool("levelsolve", arguments, withErrors);
    }
};

TEST_F(LevelSolve, EachOutcomeHasItsStatusAndOnlyAWayIsWritten)
{
    struct Case {
        const char* name;
        const char* level;
        const char* options;
        int status;
        std::string message; // part of what it prints or writes; FOLDER/ stands for the level's folder
        const char* taken;   // for a way found: the coins its script takes
    };
    const std::string wall(2000, '#');
    const std::string longHall = wall + "\n#S" + std::string(1997, '_') + "E\n" + wall + "\n@9999@T@\n";
    // clang-format off
    const Case cases[] = {
        {"a way", "#######\n#S_o_E#\n#######\n@30@Short hall@\n", "--coins", 0,
         "# level0.txt \"Short hall\" (time limit 30 s): reaches the exit ", "taking 1 of 1 coins.\n0 "},
        {"exit behind a hole", "######\n#S_.E#\n######\n@30@T@\n", "", 1,
         "no exit can be reached over the floor from the start", nullptr},
        {"a board the game cannot read", "\n#SE#\n@30@T@\n", "", 1, "the first line is empty", nullptr},
        // Said first, before anything that follows from a ball off the board.
        {"no start cell", "#######\n#__o_E#\n#_o=o.#\n###o###\n@30@T@\n", "--coins", 1,
         "levelsolve: FOLDER/level0.txt: no start cell 'S'", nullptr},
        // The game plays such a level, without a time bonus.
        {"a time limit below 0", "#######\n#S_o_E#\n#######\n@-5@T@\n", "", 0,
         "levelsolve: the time limit is -5 s; searching 60 s of play instead", "taking 1 of 1 coins.\n0 "},
        {"a time limit of 0", "#######\n#S_o_E#\n#######\n@0@T@\n", "", 0,
         "levelsolve: the time limit is 0 s; searching 60 s of play instead", "taking 1 of 1 coins.\n0 "},
        // Places as levelcheck gives them: line and column from 1.
        {"a coin out of reach", "#######\n#S___E#\n###.###\n##.o.##\n@30@T@\n", "--coins", 0,
         "levelsolve: FOLDER/level0.txt:4:4: this coin cannot be reached from the start; left out\n",
         "taking 0 of 1 coins.\n0 "},
        {"too little time to play", "##########################################\n"
                                    "#S______________________________________E#\n"
                                    "##########################################\n@1@T@\n",
         "", 3, "; no way found yet\nlevelsolve: no attempt reached the exit within 1 s of play", nullptr},
        // A hall 2000 cells long takes minutes of play and far more than a
        // second of search with so wide a beam; a slow machine (an emulated
        // handset) may run out while still mapping the board.
        {"too little time to search", longHall.c_str(), "--seconds 1 --beam 1000000 --within 9999", 3,
         "; no way found yet\nlevelsolve: its time ran out", nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string level = write("level0.txt", c.level);
        const std::string script = folder + "/script.txt";
        std::remove(script.c_str());
        ToolRun r = run(std::string(c.options) + " -o '" + script + "' '" + level + "'");
        EXPECT_EQ(r.status, c.status) << r.output;
        const std::string written = readAll(script);
        std::string message = c.message;
        if (message.find("FOLDER/") != std::string::npos)
            message.replace(message.find("FOLDER/"), 7, folder + "/");
        if (c.status == 0) {
            EXPECT_EQ(written.rfind("# level0.txt \"", 0), 0u) << written;
            EXPECT_NE(written.find(std::string("ms into play, ") + c.taken), std::string::npos) << written;
            EXPECT_NE((written + r.output).find(message), std::string::npos) << r.output << written;
        } else {
            EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
            EXPECT_EQ(written, "(none)");
        }
        if (std::string(c.name) == "no start cell") {
            EXPECT_EQ(r.output.find("cannot be reached"), std::string::npos) << r.output;
        }
    }
}

TEST_F(LevelSolve, ToldPlainlyWhatIsWrongWithTheCommand)
{
    struct Case {
        std::string arguments;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"", "levelsolve: no level file given\nusage: levelsolve "},
        {"--beam 0 x.txt", "levelsolve: bad value for --beam: 0\n"},
        {"--every 15 x.txt", "levelsolve: bad value for --every: 15\n"},
        {"--seconds", "levelsolve: --seconds needs a value\n"},
        {"--frobnicate x.txt", "levelsolve: unknown option --frobnicate\n"},
        {"'" + folder + "/missing.txt'", "levelsolve: cannot open " + folder + "/missing.txt: No such file or directory\n"},
        {"'" + folder + "'", "levelsolve: " + folder + ": Is a directory\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ToolRun r = run(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    ToolRun help = run("--help", false);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: levelsolve", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("Exit status:"), std::string::npos) << help.output;
}

} // namespace

namespace {

// The script's first line names the level file: whatever the name holds (a
// line end, a backslash, 200 bytes), it stays one comment line that the
// game's own script reader takes.
TEST_F(LevelSolve, TheScriptReadsBackWhateverTheFileIsCalled)
{
    const std::string level = "#######\n#S_o_E#\n#######\n@30@Short hall@\n";
    const struct {
        std::string name;
        std::string shown;
    } names[] = {
        {"two\nlines.txt", "two\\x0Alines.txt"},
        {"back\\slash\t.txt", "back\\x5Cslash\\x09.txt"},
        {std::string(196, 'n') + ".txt", std::string(196, 'n') + ".txt"},
    };
    const std::string script = folder + "/script.txt";
    for (const auto& n : names) {
        SCOPED_TRACE(n.shown);
        ToolRun r = run("-o '" + script + "' '" + write(n.name, level) + "'");
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string written = readAll(script);
        EXPECT_EQ(written.rfind("# " + n.shown + " \"Short hall\" (time limit 30 s): reaches the exit ", 0), 0u)
            << written;
        std::vector<SolutionMove> moves;
        std::string error;
        EXPECT_TRUE(readSolution(script.c_str(), moves, &error)) << error << "\n" << written;
        EXPECT_FALSE(moves.empty());
        std::remove((folder + "/" + n.name).c_str());
    }
}

// --run writes the way found as a run file of the level as it was read,
// finished as the search found it; under the sanitizers nothing leaks (a
// leak at exit turns the status into 1).
TEST_F(LevelSolve, TheRunItWritesFinishesTheLevelAndNothingLeaks)
{
    const std::string bytes = "#######\n#S_o_E#\n#######\n@30@Short hall@\n";
    const std::string level = write("level0.txt", bytes);
    const std::string runPath = folder + "/way.run";
    for (const char* also : {"", "-o /dev/null "}) {
        SCOPED_TRACE(also);
        std::remove(runPath.c_str());
        ToolRun r = run(std::string("--coins ") + also + "--run '" + runPath + "' '" + level + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("LeakSanitizer"), std::string::npos) << r.output;
        RunRecord way;
        std::string why;
        ASSERT_TRUE(readRunFile(runPath, way, &why)) << why;
        EXPECT_TRUE(way.finished);
        EXPECT_EQ(way.level, bytes);
        EXPECT_EQ(way.title, "Short hall");
        EXPECT_EQ(way.coinsTaken, 1);
        EXPECT_EQ(way.coinCount, 1);
        EXPECT_GT(way.points, 0);
    }
}

TEST_F(LevelSolve, SecondsZeroIsRefused)
{
    ToolRun r = run("--seconds 0 x.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("levelsolve: bad value for --seconds: 0\n"), std::string::npos) << r.output;
}

// Play is searched up to the time given and not a step further: a way that
// reaches the exit in the choice that starts at S seconds is found with
// --within S+1, and not with --within S.
TEST_F(LevelSolve, PlayIsSearchedUpToItsTimeAndNoFurther)
{
    const std::string level = write("level0.txt",
                                    "##########################\n"
                                    "#S_______________________E#\n"
                                    "##########################\n@99@Hall@\n");
    const std::string script = folder + "/script.txt";
    ToolRun found = run("--every 1000 --within 99 -o '" + script + "' '" + level + "'");
    ASSERT_EQ(found.status, 0) << found.output;
    const std::string first = readAll(script);
    const size_t at = first.find("reaches the exit ");
    ASSERT_NE(at, std::string::npos) << first;
    const int finishMs = std::atoi(first.c_str() + at + 17);
    const int s = finishMs / 1000;
    ASSERT_GT(s, 0) << first;
    ToolRun enough = run("--every 1000 --within " + std::to_string(s + 1) + " '" + level + "'");
    EXPECT_EQ(enough.status, 0) << enough.output;
    ToolRun tooShort = run("--every 1000 --within " + std::to_string(s) + " '" + level + "'");
    EXPECT_EQ(tooShort.status, 3) << tooShort.output;
}

// The bound of stored attempts, reached: on a wide open floor with keys
// chosen every step, the search stops with 3 once it holds 2,000,000
// attempts (about 180 MB), long before its --seconds run out. Some 20 s
// here; skipped under an emulator, where it would take many minutes.
TEST_F(LevelSolve, StopsAtItsBoundOfStoredAttempts)
{
    if (std::string(ROLLAWAY_RUN_PREFIX).find_first_not_of(' ') != std::string::npos)
        GTEST_SKIP() << "too slow under " << ROLLAWAY_RUN_PREFIX;
    const int side = 200;
    std::string board;
    for (int y = 0; y < side; ++y) {
        std::string row(side, '_');
        row.front() = row.back() = '#';
        if (y == 0 || y == side - 1)
            row.assign(side, '#');
        if (y == 1)
            row[1] = 'E';
        if (y == side / 2)
            row[side / 2] = 'S';
        board += row + "\n";
    }
    const std::string level = write("level0.txt", board + "@9999@Field@\n");
    ToolRun r = run("--every 10 --beam 1000000 --seconds 200 '" + level + "'");
    ASSERT_EQ(r.status, 3) << r.output;
    const size_t at = r.output.find("levelsolve: gave up after ");
    ASSERT_NE(at, std::string::npos) << r.output;
    const size_t comma = r.output.find(", ", at);
    ASSERT_NE(comma, std::string::npos) << r.output;
    const long long stored = std::atoll(r.output.c_str() + comma + 2);
    EXPECT_LE(stored, 2000000) << r.output.substr(at);
    EXPECT_GT(stored, 1500000) << r.output.substr(at);
}

} // namespace
