// The desktop's records file at its limits, as the real game meets it on
// the dummy video driver: a finish that would make the file larger than a
// records file may be is not recorded, in one line, and the file stays one
// the game reads; a file larger than that keeps its good lines up to the
// limit and is written back with them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "level/records.h"
#include "level/sha256.h"
#include "records_fixture.h"
#include "tool_run.h"

namespace {

// No start cell: the ball starts at 0,0, over the exit, and the game
// finishes the level by itself at the first step of play.
const char LEVEL[] = "E__\n___\n@10@Alone@";

class DesktopRecords : public ToolFolder {
protected:
    void SetUp() override
    {
        ToolFolder::SetUp();
        ASSERT_EQ(system(("mkdir -p '" + folder + "/data' '" + folder + "/home/rollaway'").c_str()), 0);
        writeFile(folder + "/data/level0.txt", LEVEL);
        records = folder + "/home/rollaway/records";
    }

    std::string front(const char* video = "dummy") const
    {
        return "cd '" + folder + "/data' && XDG_DATA_HOME='" + folder + "/home' SDL_VIDEODRIVER=" + video + " ";
    }

    // The game, played until it has said `awaited` (60 s at most).
    ToolRun playUntil(const std::string& awaited) { return runToolUntil("rollaway", "", awaited, 60, front()); }

    ToolRun listRecords() { return runTool("rollaway", "--records", true, front("nosuchdriver") + "timeout 60 "); }

    std::string readAll(const std::string& path)
    {
        std::string text;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return text;
        char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, n);
        std::fclose(file);
        return text;
    }

    std::string records;
};

TEST_F(DesktopRecords, AFinishThatWouldPassTheLimitIsNotRecordedAndSaidSo)
{
    long n = 0;
    const std::string full = writeRecords(recordsOfSize(MAX_RECORDS_BYTES, &n));
    ASSERT_EQ(full.size(), MAX_RECORDS_BYTES);
    writeFile(records, full);
    const std::string said = "rollaway: the records file " + records + " holds all a records file may (" +
        std::to_string(MAX_RECORDS_BYTES) + " bytes); this finish of 'Alone' is not recorded\n";
    ToolRun r = playUntil(said);
    ASSERT_NE(r.status, TIMED_OUT_WAITING) << r.output;
    EXPECT_EQ(r.output.substr(0, r.output.find('\n') + 1), said) << r.output;
    EXPECT_EQ(readAll(records), full);
    ToolRun listed = listRecords();
    EXPECT_EQ(listed.status, 0) << listed.output.substr(0, 2000);
    EXPECT_EQ(listed.output.find("damaged"), std::string::npos) << listed.output.substr(0, 2000);
}

TEST_F(DesktopRecords, AFileOverTheLimitKeepsItsGoodLinesUpToIt)
{
    long n = 0;
    // The limit's worth of good lines, and one more line past it.
    Records kept = recordsOfSize(MAX_RECORDS_BYTES, &n);
    Records more = kept;
    Finish past;
    past.key = keyOf(n);
    past.title = "Past the limit";
    past.ms = 1000;
    addFinish(more, past);
    const std::string text = writeRecords(more);
    ASSERT_GT(text.size(), MAX_RECORDS_BYTES);
    writeFile(records, text);
    ToolRun listed = listRecords();
    EXPECT_EQ(listed.status, 0);
    const std::string said = "rollaway: the records file " + records + " is damaged (" + std::to_string(text.size()) +
        " bytes, more than the " + std::to_string(MAX_RECORDS_BYTES) +
        " a records file may hold); it is set aside as " + records + ".bad-";
    EXPECT_EQ(listed.output.rfind(said, 0), 0u) << listed.output.substr(0, 1000);
    const std::string kept1 = ", " + std::to_string(kept.levels.size()) + " good records kept\n";
    EXPECT_NE(listed.output.find(kept1), std::string::npos) << listed.output.substr(0, 1000);
    // Written back: the good lines, and it reads as good.
    EXPECT_EQ(readAll(records), writeRecords(kept));
    EXPECT_EQ(listRecords().output.find("damaged"), std::string::npos);
}

// The finish's saves (its records and its kept run) killed at their
// renames: the next start finds their new files and removes them.
TEST_F(DesktopRecords, ASaveCutOffAtItsRenameLeavesNothingForTheNextStart)
{
    const std::string marker = folder + "/at-rename";
    const std::string runs = folder + "/home/rollaway/runs";
    auto newFiles = [&](const std::string& inFolder) {
        return system(("ls '" + inFolder + "' 2>/dev/null | grep -q '\\.new-'").c_str()) == 0;
    };
    ToolRun r = runToolUntil(
        "rollaway", "",
        [&](const std::string&) {
            struct stat info;
            return stat(marker.c_str(), &info) == 0 && newFiles(runs);
        },
        60, front() + "ROLLAWAY_TEST_STOP_BEFORE_RENAME='" + marker + "' ", SIGKILL);
    ASSERT_NE(r.status, TIMED_OUT_WAITING) << "the kept run's save did not reach its rename\n" << r.output;
    ASSERT_TRUE(newFiles(runs));
    ToolRun listed = listRecords();
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_FALSE(newFiles(runs)) << "the cut-off run's new file is still there";
    EXPECT_FALSE(newFiles(folder + "/home/rollaway")) << "the cut-off records' new file is still there";
}

} // namespace
