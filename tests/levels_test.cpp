// The shipped levels can be finished: each one's input script in
// tests/solutions/ is played through the real level loader and physics, one
// 10 ms step at a time, and must reach the exit within the time limit
// without falling off first.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/clock.h"
#include "game/game.h"
#include "level/level.h"
#include "sim/physics.h"
#include "solution.h"

namespace {

const int START_TICKS = 5000;

Uint32 fixedTicks()
{
    return START_TICKS;
}

struct Outcome {
    bool finished = false;
    bool fell = false;
    int ms = 0;          // start of the step that found the ball over the exit, or the fall
    int coinsTaken = 0;
    int coinCount = 0;
    int timeLimit = 0;
};

// Loads level `number` from data/ the way the game does, then plays it with
// the keys of `moves`, one stepPhysics call per 10 ms step.
Outcome play(int number, const std::vector<SolutionMove>& moves)
{
    char previous[4096];
    EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
    EXPECT_EQ(chdir(ROLLAWAY_SOURCE_DIR "/data"), 0);
    game = Game();
    tickSource = fixedTicks;
    game.levelNumber = number;
    loadLevel();
    EXPECT_EQ(chdir(previous), 0);
    game.phase = PHASE_PLAYING;
    game.nextPhase = PHASE_PLAYING;

    Outcome outcome;
    outcome.timeLimit = game.timeLimit;
    outcome.coinCount = game.coinCount;
    for (int ms = 0; ms + 10 <= game.timeLimit * 1000; ms += 10) {
        holdSolutionKeys(moves, ms);
        stepPhysics(START_TICKS + ms + 10);
        if (game.nextPhase == PHASE_FALLING) {
            outcome.fell = true;
            outcome.ms = ms;
            break;
        }
        if (game.nextPhase == PHASE_FINISHED) {
            outcome.finished = true;
            outcome.ms = ms;
            break;
        }
    }
    outcome.coinsTaken = game.coinsTaken;
    delete[] game.tiles;
    delete[] game.wallMask;
    delete[] game.levelName;
    delete[] game.coins;
    game = Game();
    return outcome;
}

bool levelExists(int number)
{
    std::string path = ROLLAWAY_SOURCE_DIR "/data/level" + std::to_string(number) + ".txt";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

// What each script does; tests/solutions/README.md lists the same times.
struct Record {
    int level;
    int finishMs;
    int coins;
};

const Record RECORDS[] = {
    {0, 2540, 0},    {1, 4490, 22},  {2, 4810, 4},  {3, 5950, 5},  {4, 4630, 3},
    {5, 6910, 3},    {6, 3790, 3},   {7, 8430, 3},  {8, 5160, 3},  {9, 8270, 3},
    {10, 11340, 6},  {11, 25630, 9}, {12, 8650, 3}, {13, 16520, 6},
};

TEST(Levels, EveryShippedLevelHasAScriptThatFinishesItInTime)
{
    int count = 0;
    while (levelExists(count))
        ++count;
    EXPECT_GE(count, 12);
    EXPECT_EQ(count, static_cast<int>(sizeof RECORDS / sizeof RECORDS[0]))
        << "every level needs a script in tests/solutions/ and a line in RECORDS";

    for (const Record& record : RECORDS) {
        SCOPED_TRACE("level " + std::to_string(record.level));
        std::string path = ROLLAWAY_SOURCE_DIR "/tests/solutions/level" + std::to_string(record.level) + ".txt";
        std::vector<SolutionMove> moves;
        std::string error;
        ASSERT_TRUE(readSolution(path.c_str(), moves, &error)) << error;

        Outcome outcome = play(record.level, moves);
        EXPECT_FALSE(outcome.fell) << "falls off " << outcome.ms << " ms into play";
        EXPECT_TRUE(outcome.finished) << "does not reach the exit within " << outcome.timeLimit << " s";
        EXPECT_EQ(outcome.ms, record.finishMs) << "the script's time changed; update RECORDS and the README";
        EXPECT_EQ(outcome.coinsTaken, record.coins);
        EXPECT_LE(outcome.coinsTaken, outcome.coinCount);
    }
}

TEST(Levels, HoldingRightFinishesTheFirstLevel)
{
    Outcome outcome = play(0, {{0, false, true, false, false}});
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.fell);
}

TEST(Levels, WithoutInputNoLevelFinishesOrDrops)
{
    // A ball left alone stays on its start cell: no level starts on a pusher
    // or next to a hole it would roll into by itself.
    for (int number = 0; levelExists(number); ++number) {
        SCOPED_TRACE("level " + std::to_string(number));
        Outcome outcome = play(number, {});
        EXPECT_FALSE(outcome.finished);
        EXPECT_FALSE(outcome.fell);
    }
}

struct ScriptCase {
    const char* text;
    bool ok;
    int moves;
};

TEST(Levels, ScriptReaderAcceptsTheFormatAndRejectsMistakes)
{
    const ScriptCase cases[] = {
        {"# a comment\n\n0 R\n150 RU # up and right\n900 -\n", true, 3},
        {"0 LRUD\r\n10 D\r\n", true, 2},
        {"0 R\n0 L\n", false, 0},        // times must rise
        {"100 R\n50 L\n", false, 0},
        {"0 X\n", false, 0},             // not a key
        {"0\n", false, 0},               // no keys
        {"R 100\n", false, 0},           // no time
        {"0 -R\n", false, 0},            // "-" means no key at all
        {"0 R L\n", false, 0},           // one group of keys per line
        {"-5 R\n", false, 0},
    };
    char path[] = "/tmp/rollaway-script-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::FILE* file = std::fopen(path, "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(c.text, file);
        std::fclose(file);
        std::vector<SolutionMove> moves;
        std::string error;
        EXPECT_EQ(readSolution(path, moves, &error), c.ok) << error;
        if (c.ok)
            EXPECT_EQ(static_cast<int>(moves.size()), c.moves);
        else
            EXPECT_FALSE(error.empty());
    }
    std::remove(path);

    // Keys hold from their line's time until the next line.
    std::vector<SolutionMove> moves = {{100, false, true, false, false}, {300, true, false, true, false}};
    const int at[] = {0, 99, 100, 299, 300, 100000};
    const int left[] = {0, 0, 0, 0, 1, 1};
    const int right[] = {0, 0, 1, 1, 0, 0};
    for (int i = 0; i < 6; ++i) {
        holdSolutionKeys(moves, at[i]);
        EXPECT_EQ(game.keyLeft, left[i]) << at[i];
        EXPECT_EQ(game.keyRight, right[i]) << at[i];
        EXPECT_EQ(game.keyUp, left[i]) << at[i];
        EXPECT_EQ(game.keyDown, 0) << at[i];
    }
    game = Game();
}

} // namespace
