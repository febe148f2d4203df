// The installed game's data folder is found beside the program, and only
// when it holds the levels; a build-tree program finds none.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "app/desktop_datafolder.h"

namespace {

// A throwaway PREFIX with games/ and share/games/rollaway/ made to order.
class InstallTree : public ::testing::Test {
protected:
    std::string root;
    void SetUp() override
    {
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
    void makeDataFolder()
    {
        ASSERT_EQ(mkdir((root + "/share").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root + "/share/games").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root + "/share/games/rollaway").c_str(), 0755), 0);
    }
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
    ASSERT_EQ(mkdir((root + "/share/games/rollaway/level0.txt").c_str(), 0755), 0);
    EXPECT_EQ(dataFolderBeside(root + "/games/rollaway"), "") << "level0.txt a folder";
}

TEST(DataFolder, NoneForAProgramWithoutAFolder)
{
    EXPECT_EQ(dataFolderBeside("rollaway"), "");
    EXPECT_EQ(dataFolderBeside(""), "");
}

// This test program lives in the build tree, which has no share/ beside it.
TEST(DataFolder, NoneForABuildTreeProgram)
{
    EXPECT_EQ(installedDataFolder(), nullptr);
}

} // namespace
