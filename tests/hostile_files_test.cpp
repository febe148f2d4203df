// levelcheck and levelsolve given things that are no level files (a FIFO,
// devices, a folder, a file over the size limit, links to them): each is
// refused at once with its name and what it is, within a time bound.
#include <gtest/gtest.h>

#include "hostile_files.h"

namespace {

class HostileFiles : public ToolFolder {};

TEST_F(HostileFiles, LevelToolsRefuseThemAtOnce)
{
    for (const HostileFile& f : makeHostileFiles(folder)) {
        SCOPED_TRACE(f.name);
        const std::string quotedPath = "'" + f.path + "'";
        ToolRun check = runTool("levelcheck", "--quiet " + quotedPath, true, HOSTILE_BOUND);
        ASSERT_NE(check.status, TIMED_OUT) << "levelcheck did not end within the bound";
        EXPECT_EQ(check.status, 2) << check.output;
        EXPECT_EQ(check.output, f.path + ": error: cannot read the file: " + f.why + "\n");
        // Its own time bound is short, and the refusal comes long before it.
        ToolRun solve = runTool("levelsolve", "--seconds 5 " + quotedPath, true, HOSTILE_BOUND);
        ASSERT_NE(solve.status, TIMED_OUT) << "levelsolve did not end within the bound";
        EXPECT_EQ(solve.status, 2) << solve.output;
        EXPECT_EQ(solve.output, "levelsolve: " + f.path + ": " + f.why + "\n");
    }
}

TEST_F(HostileFiles, AFileOfExactlyTheLimitIsRead)
{
    const std::string path = makeFileAtTheLimit(folder);
    ToolRun check = runTool("levelcheck", "--quiet '" + path + "'", true, HOSTILE_BOUND);
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_EQ(check.output, path + ":1:1: error: the game cannot read this board: " + TOO_WIDE + "\n");
    ToolRun solve = runTool("levelsolve", "--seconds 5 '" + path + "'", true, HOSTILE_BOUND);
    EXPECT_EQ(solve.status, 1) << solve.output;
    EXPECT_EQ(solve.output, "levelsolve: " + path + ": " + TOO_WIDE + "\n");
}

} // namespace
