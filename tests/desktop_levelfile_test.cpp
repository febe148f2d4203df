// The player's own level file (rollaway FILE) on the real loader: a version
// that cannot be played leaves the last one that could in play, told once
// under the player's name and kept at the frame's foot until a version plays
// again. (tests/desktop_levelfile.test.sh plays the same in a window.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/desktop_levelfile.h"
#include "app/pause.h"
#include "level/level.h"
#include "level_fixture.h"

namespace {

const char* const FIRST_STEPS = "#######\n#S_o_E#\n#_~=_.#\n#######\n@30@First steps@\n";

class PlayerLevel : public LevelFolder {
protected:
    void SetUp() override
    {
        LevelFolder::SetUp();
        path = folder + "/my level.txt";
        playLevelFile(path.c_str(), "my level.txt");
    }

    void TearDown() override
    {
        loadLevelZero = nullptr;
        untitledLevelName = nullptr;
        footNote = footNoteBrief = nullptr;
        LevelFolder::TearDown();
    }

    // Loads level 0 and gives what it said on standard error.
    std::string load()
    {
        testing::internal::CaptureStderr();
        loadLevel();
        return testing::internal::GetCapturedStderr();
    }

    std::string path;
};

TEST_F(PlayerLevel, ABrokenVersionLeavesTheLastOneThatPlayed)
{
    writeLevel(0, FIRST_STEPS);
    EXPECT_EQ(load(), "");
    EXPECT_STREQ(game.levelName, "First steps");
    EXPECT_EQ(footNote, nullptr);
    const float startX = game.startX, startY = game.startY;

    const std::string goesOn = " (the game goes on with the last version that could be played)\n";
    struct Version {
        const char* name;
        const char* bytes; // nullptr: no file at all
        std::string said;
        const char* note;
        const char* brief;
    };
    const Version broken[] = {
        {"no start", "#####\n#__E#\n#####\n@20@No start@\n",
         path + ": error: no start cell 'S': the ball has no place to start" + goesOn,
         "my level.txt: no start cell 'S': the ball has no place to start", "my level.txt: no start cell 'S'"},
        {"empty", "",
         path + ":1:1: error: the game cannot read this board: the first line is empty, so the board has no cells" +
             goesOn,
         "my level.txt: the game cannot read this board: the first line is empty, so the board has no cells",
         "my level.txt: cannot read the board"},
        {"deleted", nullptr, path + ": error: cannot read the file: No such file or directory" + goesOn,
         "my level.txt: cannot read the file: No such file or directory", "my level.txt: cannot read the file"},
    };
    for (const Version& v : broken) {
        SCOPED_TRACE(v.name);
        std::remove("level0.txt");
        if (v.bytes)
            writeLevel(0, v.bytes);
        // Falls and restarts read it again; what stays wrong is said once.
        EXPECT_EQ(load(), v.said);
        EXPECT_EQ(load(), "");
        EXPECT_STREQ(game.levelName, "First steps");
        EXPECT_EQ(game.levelWidth, 7);
        EXPECT_EQ(game.coinCount, 1);
        EXPECT_EQ(game.ballX, startX);
        EXPECT_EQ(game.ballY, startY);
        ASSERT_NE(footNote, nullptr);
        EXPECT_STREQ(footNote, v.note);
        EXPECT_STREQ(footNoteBrief, v.brief);
    }
    // A version that plays ends the note and is the one played.
    writeLevel(0, "####\n#SE#\n####\n@5@Fixed@\n");
    EXPECT_EQ(load(), "");
    EXPECT_STREQ(game.levelName, "Fixed");
    EXPECT_EQ(footNote, nullptr);
    EXPECT_EQ(footNoteBrief, nullptr);
}

TEST_F(PlayerLevel, NothingToGoOnWithEndsTheGame)
{
    writeLevel(0, "#####\n#__E#\n#####\n@20@No start@\n");
    EXPECT_EXIT(loadLevel(), ::testing::ExitedWithCode(1),
                "^" + path + ": error: no start cell 'S': the ball has no place to start\n$");
}

} // namespace
