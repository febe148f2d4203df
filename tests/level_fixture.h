// Shared fixture for tests that write level files: a fresh temporary folder
// as the working directory and a fresh game record.
#ifndef ROLLAWAY_LEVEL_FIXTURE_H
#define ROLLAWAY_LEVEL_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game.h"

// Gives each test an empty temporary folder as its working directory and a fresh Game, so the
// relative names used by writeFile and writeLevel land in that folder; TearDown returns to the
// previous directory before it deletes the folder.
class LevelFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/rollaway-level-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        game = Game();
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(previous), 0);
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    void writeFile(const std::string& name, const std::string& bytes)
    {
        std::FILE* file = std::fopen(name.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    // Number 3 gives level3.txt in the current folder.
    void writeLevel(int number, const std::string& bytes)
    {
        writeFile("level" + std::to_string(number) + ".txt", bytes);
    }

    std::string folder;
    char previous[4096];
};

#endif
