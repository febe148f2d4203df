// The shipped levels can be finished: each one's input script in
// tests/solutions/ is played through the real level loader and physics, one
// 10 ms step at a time, and must reach the exit within the time limit
// without falling off first.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tools/input_script.h"
#include "game/clock.h"
#include "game/game.h"
#include "level/level.h"
#include "sim/physics.h"

namespace {

const int START_TICKS = 5000;

Uint32 fixedTicks()
{
    return START_TICKS;
}

struct Outcome {
    bool finished = false;
    bool fell = false;
    int ms = 0; // start of the step that found the ball over the exit, or the fall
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

// Every shipped level: the numbers N of data/levelN.txt, in order.
std::vector<int> shippedLevels()
{
    std::vector<int> numbers;
    if (DIR* folder = opendir(ROLLAWAY_SOURCE_DIR "/data")) {
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            const size_t digits = name.size() - 9; // "level" + digits + ".txt"
            if (name.size() > 9 && name.compare(0, 5, "level") == 0 && name.compare(name.size() - 4, 4, ".txt") == 0 &&
                name.find_first_not_of("0123456789", 5) == 5 + digits && (digits == 1 || name[5] != '0'))
                numbers.push_back(std::atoi(name.c_str() + 5));
        }
        closedir(folder);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// What a script says it does, from its first line as levelsolve writes it:
// "# levelN.txt "TITLE" (time limit S s): reaches the exit MS ms into play,
// taking C of T coins."
struct Record {
    int finishMs = -1;
    int coins = -1;
    int coinCount = -1;
};

bool readRecord(const std::string& path, Record& record)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return false;
    char line[512] = "";
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const char* at = read && line[0] == '#' ? std::strstr(line, "): reaches the exit ") : nullptr;
    return at &&
        std::sscanf(at, "): reaches the exit %d ms into play, taking %d of %d coins.", &record.finishMs, &record.coins,
                    &record.coinCount) == 3;
}

TEST(Levels, EveryShippedLevelHasAScriptThatFinishesItInTime)
{
    const std::vector<int> levels = shippedLevels();
    EXPECT_GE(levels.size(), 12u);
    for (int number : levels) {
        const std::string name = "level" + std::to_string(number) + ".txt";
        SCOPED_TRACE(name);
        const std::string path = ROLLAWAY_SOURCE_DIR "/tests/solutions/" + name;
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (!file) {
            ADD_FAILURE() << "data/" << name << " has no input script; write one with\n"
                          << "    build/levelsolve --coins -o tests/solutions/" << name << " data/" << name;
            continue;
        }
        std::fclose(file);
        std::vector<SolutionMove> moves;
        std::string error;
        ASSERT_TRUE(readSolution(path.c_str(), moves, &error)) << error;
        Record record;
        EXPECT_TRUE(readRecord(path, record))
            << "the first line of tests/solutions/" << name << " does not say \"...: reaches the exit MS ms into "
            << "play, taking C of T coins.\" as levelsolve writes it";

        Outcome outcome = play(number, moves);
        EXPECT_FALSE(outcome.fell) << "falls off " << outcome.ms << " ms into play";
        EXPECT_TRUE(outcome.finished) << "does not reach the exit within " << outcome.timeLimit << " s";
        EXPECT_EQ(outcome.ms, record.finishMs)
            << "the script's time changed; write it again with levelsolve, or mend its first line";
        EXPECT_EQ(outcome.coinsTaken, record.coins);
        EXPECT_EQ(outcome.coinCount, record.coinCount);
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
    for (int number : shippedLevels()) {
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
    // Lines of any length: a long comment is one line, not the start of the next.
    const std::string longComment = "# " + std::string(300, 'c') + "\n0 R\n";
    const std::string longMove = "0 R" + std::string(300, ' ') + "# held\n10 -\n";
    // clang-format off
    const ScriptCase cases[] = {
        {longComment.c_str(), true, 1},
        {longMove.c_str(), true, 2},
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
    // clang-format on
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
