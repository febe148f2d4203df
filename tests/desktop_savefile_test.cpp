// Where the desktop keeps its files and how it writes them: the data folder
// from XDG_DATA_HOME or HOME, made private when new; a save that leaves the
// old file or the new one and no stray file; a lock that one game at a time
// holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "app/desktop_savefile.h"

namespace {

// Binary mode and the copy of the whole stream buffer keep NUL bytes and newlines as they lie on
// disk. A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts the names that do not start with a dot, which leaves out "." and "..". The -1 keeps a
// folder that cannot be opened apart from an empty one.
int filesIn(const std::string& folder)
{
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return -1;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count;
}

// Gives each test a fresh folder and puts the environment back afterwards, since setenv changes it
// for the whole process and so for later tests.
class SaveFolder : public ::testing::Test {
protected:
    std::string root;
    std::string savedHome, savedData;
    // Tells a variable that was unset from one set to an empty string, so that TearDown can
    // restore either.
    bool hadHome = false, hadData = false;
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char dir[] = "/tmp/rollaway-save-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        if (const char* h = std::getenv("HOME")) {
            hadHome = true;
            savedHome = h;
        }
        if (const char* d = std::getenv("XDG_DATA_HOME")) {
            hadData = true;
            savedData = d;
        }
        unsetenv("ROLLAWAY_TEST_WRITE_ERROR");
    }
    void TearDown() override
    {
        hadHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
        hadData ? setenv("XDG_DATA_HOME", savedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
        unsetenv("ROLLAWAY_TEST_WRITE_ERROR");
        // A test stopped by an ASSERT may leave the root at 0500, and its entries cannot be
        // removed without write permission.
        chmod(root.c_str(), 0700);
        // The status checked is that of rm alone: the semicolon drops the result of chmod.
        EXPECT_EQ(std::system(("chmod -R u+w '" + root + "' 2>/dev/null; rm -rf '" + root + "'").c_str()), 0);
    }
};

TEST_F(SaveFolder, DataFolderComesFromXdgDataHomeElseHome)
{
    struct Case {
        const char* data; // nullptr: unset
        const char* expectUnder;
    };
    // An empty or relative XDG_DATA_HOME counts as unset. The cases share one root, so the second,
    // fourth and fifth also meet a folder that is already there.
    const Case cases[] = {
        {"/xdg", "/xdg/rollaway"},
        {"/xdg/", "/xdg/rollaway"},
        {nullptr, "/home/.local/share/rollaway"},
        {"", "/home/.local/share/rollaway"},
        {"relative/path", "/home/.local/share/rollaway"},
    };
    for (const Case& c : cases) {
        // This home does not exist at first, so the third case needs .local and share made as
        // well.
        setenv("HOME", (root + "/home").c_str(), 1);
        if (!c.data)
            unsetenv("XDG_DATA_HOME");
        else if (c.data[0] == '/')
            setenv("XDG_DATA_HOME", (root + c.data).c_str(), 1);
        else
            setenv("XDG_DATA_HOME", c.data, 1);
        const std::string expected = root + c.expectUnder;
        EXPECT_EQ(desktopDataFolder(), expected) << (c.data ? c.data : "(unset)");
        struct stat info;
        ASSERT_EQ(stat(expected.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

TEST_F(SaveFolder, AFolderThatCannotBeMadeGivesNone)
{
    const std::string locked = root + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
    setenv("XDG_DATA_HOME", (locked + "/deeper").c_str(), 1);
    // Root may write in a 0500 folder, so the refusal can be tested only as another user.
    if (geteuid() != 0) {
        EXPECT_EQ(desktopDataFolder(), "");
    }
    // A file where the folder should be.
    std::ofstream(root + "/plain") << "x";
    // Nothing can be made beneath a plain file, even by root, so this needs no check of the user.
    setenv("XDG_DATA_HOME", (root + "/plain").c_str(), 1);
    EXPECT_EQ(desktopDataFolder(), "");
}

TEST_F(SaveFolder, SaveReplacesTheFileAndLeavesNothingBeside)
{
    const std::string path = root + "/records";
    std::string error;
    ASSERT_TRUE(saveFileAtomically(path, "first\n", error)) << error;
    EXPECT_EQ(readFile(path), "first\n");
    // The length is given because a plain literal would end at the NUL: 6 letters, the NUL and 5
    // more bytes make 12.
    ASSERT_TRUE(saveFileAtomically(path, std::string("second\0line\n", 12), error)) << error;
    EXPECT_EQ(readFile(path), std::string("second\0line\n", 12));
    EXPECT_EQ(filesIn(root), 1);
}

TEST_F(SaveFolder, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    const std::string path = root + "/records";
    std::string error;
    ASSERT_TRUE(saveFileAtomically(path, "old\n", error)) << error;

    setenv("ROLLAWAY_TEST_WRITE_ERROR", "ENOSPC", 1);
    EXPECT_FALSE(saveFileAtomically(path, "new\n", error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_EQ(readFile(path), "old\n");
    EXPECT_EQ(filesIn(root), 1) << "the new file is cleaned away";
    unsetenv("ROLLAWAY_TEST_WRITE_ERROR");

    if (geteuid() != 0) {
        ASSERT_EQ(chmod(root.c_str(), 0500), 0);
        // Cleared so that the text checked below comes from this save and not the one before.
        error.clear();
        EXPECT_FALSE(saveFileAtomically(path, "new\n", error));
        EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
        EXPECT_EQ(readFile(path), "old\n");
        ASSERT_EQ(chmod(root.c_str(), 0700), 0);
    }
    // A folder that does not exist.
    EXPECT_FALSE(saveFileAtomically(root + "/none/records", "x", error));
    EXPECT_FALSE(error.empty());
}

// A save killed after the new file is written, before it is renamed: the
// old file is whole.
TEST_F(SaveFolder, AKillBeforeTheRenameLeavesTheOldFile)
{
    const std::string path = root + "/records";
    std::string error;
    ASSERT_TRUE(saveFileAtomically(path, "old\n", error)) << error;
    const std::string marker = root + "/stopped";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, so only the child's save stops.
        setenv("ROLLAWAY_TEST_STOP_BEFORE_RENAME", marker.c_str(), 1);
        std::string childError;
        saveFileAtomically(path, "new\n", childError);
        // Leaves without running the fixture's TearDown, which would remove the folder the parent
        // still uses.
        _exit(0);
    }
    struct stat info;
    // 3000 waits of 10 ms make the 30 s.
    for (int i = 0; i < 3000 && stat(marker.c_str(), &info) != 0; ++i)
        usleep(10000);
    ASSERT_EQ(stat(marker.c_str(), &info), 0) << "the save never reached its rename within 30 s";
    kill(child, SIGKILL);
    int status = 0;
    // Once this returns the child is gone and can no longer touch the file.
    waitpid(child, &status, 0);
    EXPECT_EQ(readFile(path), "old\n");
}

// What a save cut off leaves beside the file goes at the next start; what a
// save still under way has there stays (a game stopped at its rename holds
// its new file, another game starting meanwhile leaves it be).
TEST_F(SaveFolder, NewFilesLeftByCutOffSavesGoOthersStay)
{
    const std::string path = root + "/kept.run", marker = root + "/stopped";
    std::string error;
    ASSERT_TRUE(saveFileAtomically(path, "old\n", error)) << error;
    // A save stopped at its rename, its new file written and flushed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("ROLLAWAY_TEST_STOP_BEFORE_RENAME", marker.c_str(), 1);
        std::string childError;
        saveFileAtomically(path, "new\n", childError);
        _exit(0);
    }
    struct stat info;
    for (int i = 0; i < 3000 && stat(marker.c_str(), &info) != 0; ++i)
        usleep(10000);
    ASSERT_EQ(stat(marker.c_str(), &info), 0) << "the save never reached its rename within 30 s";
    // Beside it: an empty new file just made (a save in the instant before
    // it takes hold of it), one a minute old, and a file of another name.
    const std::string fresh = path + ".new-fresh0", old = path + ".new-old000", other = root + "/kept.run.bad-1";
    for (const std::string& f : {fresh, old, other})
        std::ofstream(f.c_str());
    const struct timeval longAgo[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
    ASSERT_EQ(utimes(old.c_str(), longAgo), 0);
    auto newFiles = [&]() {
        std::vector<std::string> names;
        DIR* dir = opendir(root.c_str());
        while (const dirent* entry = dir ? readdir(dir) : nullptr)
            if (std::string(entry->d_name).find(".new-") != std::string::npos)
                names.push_back(entry->d_name);
        if (dir)
            closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = newFiles();
    ASSERT_EQ(before.size(), 3u) << "the stopped save's new file is not there";
    removeAbandonedFiles(path + ".new-*");
    std::vector<std::string> held = newFiles();
    EXPECT_EQ(held.size(), 2u) << "only the minute-old empty file goes while the save holds its own";
    EXPECT_TRUE(std::find(held.begin(), held.end(), "kept.run.new-old000") == held.end());
    // Killed: its new file is left to no one, and goes.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    removeAbandonedFiles(path + ".new-*");
    EXPECT_EQ(newFiles(), std::vector<std::string>{"kept.run.new-fresh0"});
    EXPECT_EQ(readFile(path), "old\n");
    EXPECT_EQ(stat(other.c_str(), &info), 0);
}

TEST_F(SaveFolder, TheLockIsHeldByOneAtATime)
{
    const std::string lock = root + "/lock";
    std::string error;
    const int held = lockFile(lock, error);
    ASSERT_GE(held, 0) << error;
    const std::string flag = root + "/child-locked";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The flag is written only after lockFile returns, so its presence shows that the child's wait
    // is over. The exit status carries the result, as a failed check in the child would not reach
    // the parent's test.
    if (child == 0) {
        std::string childError;
        const int mine = lockFile(lock, childError);
        std::ofstream(flag) << "x";
        unlockFile(mine);
        _exit(mine >= 0 ? 0 : 1);
    }
    // While the lock is held the other one waits (it is given a while to try).
    usleep(200000);
    struct stat info;
    EXPECT_NE(stat(flag.c_str(), &info), 0) << "the second locker did not wait";
    // Must come before waitpid: the child cannot finish while the parent holds the lock, and both
    // would wait for ever.
    unlockFile(held);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(stat(flag.c_str(), &info), 0);
}

// A lock another game keeps (that game stopped) is waited for a while,
// then given up, told as held by another game: never waited on for ever.
TEST_F(SaveFolder, ALockKeptElsewhereIsWaitedForAWhileOnly)
{
    const std::string lock = root + "/lock";
    std::string error;
    const int held = lockFile(lock, error);
    ASSERT_GE(held, 0) << error;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto start = std::chrono::steady_clock::now();
        std::string childError;
        bool busy = false;
        const int mine = lockFile(lock, childError, &busy);
        const auto waited = std::chrono::steady_clock::now() - start;
        const bool bounded = waited >= std::chrono::milliseconds(LOCK_WAIT_MS) && waited < std::chrono::seconds(60);
        _exit(mine < 0 && busy && childError == lock + " is held by another game" && bounded ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock was not given up after a while";
    unlockFile(held);
    // Free again, it is taken at once.
    bool busy = true;
    const int again = lockFile(lock, error, &busy);
    EXPECT_GE(again, 0) << error;
    EXPECT_FALSE(busy);
    unlockFile(again);
}

} // namespace
