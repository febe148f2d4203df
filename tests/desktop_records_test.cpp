// The desktop's records file at its limits, as the real game meets it on
// the dummy video driver: a finish that would make the file larger than a
// records file may be is not recorded, in one line, and the file stays one
// the game reads; a file larger than that keeps its good lines up to the
// limit and is written back with them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
        return "cd '" + folder + "/data' && XDG_DATA_HOME='" + folder + "/home' SDL_VIDEODRIVER=" + video +
            " SDL_AUDIODRIVER=dummy ";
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

// Another game holding records.lock, stopped there (a debugger, SIGSTOP, a
// closed lid): a child that takes the lock and holds it until let go.
class LockHolder {
public:
    explicit LockHolder(const std::string& path)
    {
        int ready[2];
        // Not handed on to the game: only this test may let go.
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
            return;
        child = fork();
        if (child == 0) {
            close(ready[0]);
            close(release[1]);
            const int lock = open(path.c_str(), O_RDWR | O_CREAT, 0600);
            char c = flock(lock, LOCK_EX) == 0;
            if (write(ready[1], &c, 1) != 1 || read(release[0], &c, 1) < 0)
                _exit(1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        char c = 0;
        held = read(ready[0], &c, 1) == 1 && c == 1;
        close(ready[0]);
    }
    ~LockHolder() { letGo(); }
    void letGo()
    {
        if (child <= 0)
            return;
        close(release[1]);
        waitpid(child, nullptr, 0);
        child = -1;
    }
    bool held = false;

private:
    int release[2] = {-1, -1};
    pid_t child = -1;
};

int countOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A game stopped while it holds the lock stalls no other: each waits for
// it at most LOCK_WAIT_MS, says so in one line and plays on; a finish
// meanwhile is saved once the lock is let go, and one of a game that leaves
// before that is kept beside the records for the next game that saves.
TEST_F(DesktopRecords, AGameStoppedHoldingTheLockStallsNoOther)
{
    Finish before;
    before.key = std::string(64, 'b');
    before.title = "Kept before";
    before.ms = 1000;
    Records kept;
    addFinish(kept, before);
    writeFile(records, writeRecords(kept));
    const std::string lockPath = folder + "/home/rollaway/records.lock";
    const std::string locked = "rollaway: the records are locked by another game (" + folder +
        "/home/rollaway/records.lock, held for 2 s); playing on, this game's finishes are saved once it lets go\n";
    auto finishesOfAlone = [&]() {
        Records now;
        std::string problem;
        readRecords(readAll(records), now, problem);
        const LevelRecord* r = findRecord(now, sha256Hex(LEVEL, sizeof LEVEL - 1));
        return r ? r->finishes : 0;
    };

    LockHolder holder(lockPath);
    ASSERT_TRUE(holder.held);
    // --records: what the file holds, after one line.
    ToolRun listed = listRecords();
    ASSERT_NE(listed.status, TIMED_OUT_WAITING) << "--records waited on the lock\n" << listed.output;
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_EQ(listed.output.rfind(locked + "Records in ", 0), 0u) << listed.output;
    EXPECT_NE(listed.output.find(" Kept before\n"), std::string::npos) << listed.output;

    // A game plays on, and its finish is saved once the lock is let go.
    {
        RunningTool game("rollaway", "", front());
        ASSERT_TRUE(game.waitFor(locked, 60)) << game.output();
        holder.letGo();
        ASSERT_TRUE(game.waitFor([&](const std::string&) { return finishesOfAlone() == 1; }, 60))
            << "the finish was not saved once the lock was free\n"
            << game.output();
        EXPECT_FALSE(game.ended()) << game.output();
        game.stop();
        EXPECT_EQ(game.output(), locked);
    }

    // A game that leaves while the lock is held: its finish waits beside
    // the records, and the next game that saves counts it in.
    LockHolder again(lockPath);
    ASSERT_TRUE(again.held);
    const std::string runs = folder + "/saved-runs";
    ASSERT_EQ(mkdir(runs.c_str(), 0700), 0);
    RunningTool game("rollaway", "--save-runs '" + runs + "'", front());
    // The run is written as the finish is counted.
    ASSERT_TRUE(
        game.waitFor([&](const std::string&) { return system(("ls '" + runs + "' | grep -q run").c_str()) == 0; }, 60))
        << game.output();
    EXPECT_EQ(game.stop(SIGTERM, 60), 0) << game.output();
    const std::string left = game.output();
    EXPECT_EQ(countOf(left, "\n"), 2) << left;
    EXPECT_EQ(left.rfind(locked, 0), 0u) << left;
    EXPECT_NE(left.find("rollaway: the records are still locked by another game; this game's 1 finishes wait in " +
                        records + ".pending-"),
              std::string::npos)
        << left;
    EXPECT_EQ(finishesOfAlone(), 1);
    again.letGo();
    ToolRun after = listRecords();
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.output.rfind("Records in ", 0), 0u) << after.output;
    EXPECT_EQ(finishesOfAlone(), 2) << after.output;
    EXPECT_NE(system(("ls '" + folder + "/home/rollaway' | grep -q pending").c_str()), 0)
        << "the kept finishes are still there";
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
