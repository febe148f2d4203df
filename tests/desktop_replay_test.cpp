// What the desktop game says on the terminal about runs and records: a
// replay ends with status 0 only when it ends as its run says, and 1 with
// its line when the run ends before its attempt does or otherwise than it
// says; a title reaches the terminal with its control bytes escaped,
// whether a replay or --records shows it. The real game on the dummy
// video driver, runs made by levelsolve.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "level/records.h"
#include "level/runfile.h"
#include "level/sha256.h"
#include "tool_run.h"

namespace {

const char LEVEL[] = "#######\n#S_o_E#\n#######\n@30@Short hall@\n";
// A title as a stranger's run or level may hold it: the window's title set
// (ESC ] 0 ; ... BEL), the screen cleared (ESC [ 2 J), the 8-bit CSI, DEL,
// and a character of UTF-8 that stays as it is.
const std::string HOSTILE_TITLE = "A\x1b]0;owned\x07 \x1b[2J\x9b\x7f caf\xc3\xa9\\";
const std::string HOSTILE_SHOWN = "A\\x1B]0;owned\\x07 \\x1B[2J\\x9B\\x7F caf\xc3\xa9\\x5C";

// No byte that a terminal takes as a control.
bool plainForATerminal(const std::string& text)
{
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n') || c == 0x7F || c == 0x9B)
            return false;
    return true;
}

class Replay : public ToolFolder {
protected:
    void SetUp() override
    {
        ToolFolder::SetUp();
        const std::string level = write("level0.txt", LEVEL);
        ToolRun solved = runTool("levelsolve", "--coins --run '" + folder + "/way.run' '" + level + "'");
        ASSERT_EQ(solved.status, 0) << solved.output;
        std::string why;
        ASSERT_TRUE(readRunFile(folder + "/way.run", way, &why)) << why;
    }

    ToolRun replay(const RunRecord& run)
    {
        const std::string path = write("played.run", encodeRun(run));
        return runTool("rollaway", "--replay '" + path + "'", true,
                       "XDG_DATA_HOME='" + folder +
                           "/home' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 120 ");
    }

    RunRecord way;
};

TEST_F(Replay, EndsWithStatusOneWhenItEndsOtherwiseThanItsRun)
{
    struct Case {
        const char* what;
        std::function<void(RunRecord&)> change;
        int status;
        std::string said; // on standard error, after the "Replayed" line
    };
    // clang-format off
    const Case cases[] = {
        {"as the run says", [](RunRecord&) {}, 0, ""},
        {"more points than it earns", [](RunRecord& r) { r.points += 1; }, 1,
         "rollaway: the replay ended otherwise than the run says"},
        {"said to fall", [](RunRecord& r) { r.finished = false; }, 1,
         "rollaway: the replay ended otherwise than the run says"},
        {"its steps cut before the exit", [](RunRecord& r) {
             r.steps.resize(r.steps.size() / 2);
             r.timeMs = static_cast<int>(r.steps.size()) * 10;
         }, 1, "rollaway: the run ends before its attempt does\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunRecord run = way;
        c.change(run);
        ToolRun r = replay(run);
        EXPECT_EQ(r.status, c.status) << r.output;
        if (c.said.empty())
            EXPECT_EQ(r.output.find("rollaway:"), std::string::npos) << r.output;
        else
            EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    }
}

TEST_F(Replay, ATitleReachesTheTerminalEscaped)
{
    RunRecord run = way;
    run.title = HOSTILE_TITLE;
    ToolRun r = replay(run);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.rfind("Replayed '" + HOSTILE_SHOWN + "': finished after ", 0), 0u) << r.output;
    EXPECT_TRUE(plainForATerminal(r.output)) << r.output;

    // --records, of a level of its folder and of one kept from elsewhere.
    Records records;
    for (const std::string& key : {sha256Hex(LEVEL, sizeof LEVEL - 1), std::string(64, 'a')}) {
        Finish finish;
        finish.key = key;
        finish.title = HOSTILE_TITLE;
        finish.ms = 1230;
        finish.score = 100;
        addFinish(records, finish);
    }
    ASSERT_EQ(system(("mkdir -p '" + folder + "/home/rollaway'").c_str()), 0);
    writeFile(folder + "/home/rollaway/records", writeRecords(records));
    ToolRun listed = runTool("rollaway", "--records", true, "XDG_DATA_HOME='" + folder + "/home' ");
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("\n0      1.23s      100        1        " + HOSTILE_SHOWN + "\n"), std::string::npos)
        << listed.output;
    EXPECT_NE(listed.output.find("\n-      1.23s      100        1        " + HOSTILE_SHOWN + "\n"), std::string::npos)
        << listed.output;
    EXPECT_TRUE(plainForATerminal(listed.output)) << listed.output;
}

} // namespace
