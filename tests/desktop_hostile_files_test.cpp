// rollaway FILE given things that are no level files (a FIFO, devices, a
// folder, a file over the size limit, links to them): refused before any
// window, with levelcheck's line and status 1, within a time bound.
#include <gtest/gtest.h>

#include "hostile_files.h"

namespace {

class HostileFiles : public ToolFolder {
protected:
    // No video driver works: a game that got past its check would say
    // "Unable to init SDL".
    ToolRun play(const std::string& path)
    {
        return runTool("rollaway", "'" + path + "'", true,
                       "SDL_VIDEODRIVER=nosuchdriver TMPDIR='" + folder + "' " + HOSTILE_BOUND);
    }
};

TEST_F(HostileFiles, TheGameRefusesThemBeforeAnyWindow)
{
    for (const HostileFile& f : makeHostileFiles(folder)) {
        SCOPED_TRACE(f.name);
        ToolRun r = play(f.path);
        ASSERT_NE(r.status, TIMED_OUT) << "the game did not end within the bound";
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(r.output, f.path + ": error: cannot read the file: " + f.why + "\n");
    }
}

TEST_F(HostileFiles, TheGameReadsAFileOfExactlyTheLimit)
{
    const std::string path = makeFileAtTheLimit(folder);
    ToolRun r = play(path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output, path + ":1:1: error: the game cannot read this board: " + TOO_WIDE + "\n");
}

} // namespace
