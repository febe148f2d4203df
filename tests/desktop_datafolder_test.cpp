// The installed game's data folder is found beside the program, and only
// when it holds the levels; a build-tree program finds none, but uses its
// source tree's images for levels that have none. A level file given to
// play is linked as level0.txt from a private folder that goes at exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <climits>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/desktop_datafolder.h"

namespace {

// A throwaway PREFIX with games/ and share/games/rollaway/ made to order.
class InstallTree : public ::testing::Test {
protected:
    // Has no slash at its end; the paths added to it begin with one.
    std::string root;
    void SetUp() override
    {
        // mkdtemp() writes the name it chose over the X's, so this must be a writable array and is
        // copied to root only afterwards.
        char dir[] = "/tmp/rollaway-prefix-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        ASSERT_EQ(mkdir((root + "/games").c_str(), 0755), 0);
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    // mkdir() makes one level at a time, so parents come first. Call it once per test: a second
    // call would fail on folders that exist. It is kept out of SetUp() so that tests can also look
    // at a prefix without share/.
    void makeDataFolder()
    {
        ASSERT_EQ(mkdir((root + "/share").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root + "/share/games").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root + "/share/games/rollaway").c_str(), 0755), 0);
    }
    // Makes an empty file, which is enough where only its presence counts. The path is taken from
    // root and starts with a slash.
    void touch(const std::string& path)
    {
        std::FILE* f = std::fopen((root + path).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
};

TEST_F(InstallTree, FindsTheInstalledLevels)
{
    makeDataFolder();
    touch("/share/games/rollaway/level0.txt");
    char resolved[4096];
    // The answer comes with links resolved, so the expected path must be resolved too, or the test
    // would fail where /tmp is a link. The program games/rollaway is never made: its path alone
    // leads to the data folder.
    ASSERT_NE(realpath(root.c_str(), resolved), nullptr);
    EXPECT_EQ(dataFolderBeside(root + "/games/rollaway"), std::string(resolved) + "/share/games/rollaway");
}

TEST_F(InstallTree, FindsNothingWithoutLevelZero)
{
    EXPECT_EQ(dataFolderBeside(root + "/games/rollaway"), "") << "no data folder";
    makeDataFolder();
    EXPECT_EQ(dataFolderBeside(root + "/games/rollaway"), "") << "an empty data folder";
    touch("/share/games/rollaway/level1.txt");
    EXPECT_EQ(dataFolderBeside(root + "/games/rollaway"), "") << "other levels only";
    // A name that exists is not enough: level0.txt has to be a file.
    ASSERT_EQ(mkdir((root + "/share/games/rollaway/level0.txt").c_str(), 0755), 0);
    EXPECT_EQ(dataFolderBeside(root + "/games/rollaway"), "") << "level0.txt a folder";
}

TEST(DataFolder, NoneForAProgramWithoutAFolder)
{
    // A path without a slash names no folder to look beside, and the answer is empty.
    EXPECT_EQ(dataFolderBeside("rollaway"), "");
    EXPECT_EQ(dataFolderBeside(""), "");
}

// This test program lives in the build tree, which has no share/ beside it.
TEST(DataFolder, NoneForABuildTreeProgram)
{
    EXPECT_EQ(installedDataFolder(), nullptr);
}

TEST_F(InstallTree, ImagesAreAllThreeOrNone)
{
    makeDataFolder();
    const std::string data = root + "/share/games/rollaway";
    // The files are added step by step, and the answer turns true only with the last one. They are
    // empty, so it rests on their presence and not on their content.
    EXPECT_FALSE(holdsImages(data));
    touch("/share/games/rollaway/texture17.bmp");
    touch("/share/games/rollaway/tiles2.bmp");
    EXPECT_FALSE(holdsImages(data)) << "no font.bmp";
    touch("/share/games/rollaway/font.bmp");
    EXPECT_TRUE(holdsImages(data));
}

// This test program is in its build folder, in the source tree or not: it
// takes the source tree's images, and so does a level tool beside it.
TEST(DataFolder, ImagesOfTheSourceTreeForABuildTreeProgram)
{
    char source[PATH_MAX];
    ASSERT_NE(realpath(ROLLAWAY_SOURCE_DIR "/data", source), nullptr);
    ASSERT_NE(imagesFolder(), nullptr);
    EXPECT_EQ(std::string(imagesFolder()), source);
    EXPECT_EQ(toolImagesFolder(), source);
}

// A build made anywhere: its program, in the build folder, knows the source
// tree's images; a copy of it anywhere else (installed) does not use them.
TEST_F(InstallTree, ASourceTreeOnlyForTheProgramInItsBuildFolder)
{
    // The build folder has to exist for its two spellings, with and without /./, to be known as
    // one place. The source and installed folders are not made: the function lists candidates
    // without asking whether they exist.
    ASSERT_EQ(mkdir((root + "/build").c_str(), 0755), 0);
    const std::string build = root + "/build";
    const std::string source = "/the/source/data";
    // The folders are compared in order: the installed data first, then ../data beside the
    // program, and last the source tree, which is listed only for a program in the build folder.
    struct Case {
        const char* what;
        std::string program, installed;
        std::vector<std::string> folders;
    };
    // clang-format off
    const Case cases[] = {
        {"the build's own program", build + "/rollaway", "", {build + "/../data", source}},
        {"the same, reached by another path", root + "/build/./rollaway", "", {root + "/build/./../data", source}},
        {"an installed copy", root + "/games/rollaway", root + "/share/games/rollaway",
         {root + "/share/games/rollaway", root + "/games/../data"}},
        {"a copy without its data", root + "/games/rollaway", "", {root + "/games/../data"}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(imageFoldersFor(c.program, c.installed, build, source), c.folders) << c.what;
    EXPECT_EQ(imageFoldersFor(build + "/rollaway", "", "", ""), std::vector<std::string>{build + "/../data"})
        << "a build that knows no source tree";
}

TEST(LevelFileFolder, LinksTheFileAsLevelZeroAndGoesAtExit)
{
    const std::string level = "/nowhere/in particular/my level.txt";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // The folder is removed when its process exits, so a child makes it and the parent looks
    // afterwards. The level path does not exist, which a symbolic link allows.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        const std::string folder = makeLevelFileFolder(level, &error);
        char target[PATH_MAX] = {};
        // readlink() reads the link without following it and adds no terminating zero, so the text
        // is taken by its length n.
        const ssize_t n = readlink((folder + "/level0.txt").c_str(), target, sizeof target - 1);
        const std::string report = folder + "\n" + (n > 0 ? std::string(target, n) : "no link: " + error) + "\n";
        if (write(pipeEnds[1], report.data(), report.size()) < 0)
            _exit(2);
        // std::exit() runs the exit handlers that _exit() would skip; returning instead would let
        // the child go on with the other tests.
        std::exit(0);
    }
    // While the parent holds this end open, read() would never report the end of the pipe and the
    // loop below would hang.
    close(pipeEnds[1]);
    std::string report;
    char chunk[256];
    ssize_t n;
    while ((n = read(pipeEnds[0], chunk, sizeof chunk)) > 0)
        report.append(chunk, n);
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes before the stat() below, so the child's clean-up is over by the time the
    // folder is looked for.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string folder = report.substr(0, report.find('\n'));
    ASSERT_FALSE(folder.empty()) << report;
    EXPECT_EQ(report.substr(folder.size() + 1), level + "\n");
    struct stat gone;
    EXPECT_NE(stat(folder.c_str(), &gone), 0) << folder << " is still there after the exit";
}

} // namespace
