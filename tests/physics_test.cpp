// The ball's fixed-step physics: step timing, steering, cell effects, floors,
// camera, falling off, the exit bonus and the coins. Floats are compared
// exactly wherever the order of operations fixes the result; the expected
// values were worked out apart from this code, in single precision step by
// step.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "game/clock.h"
#include "game/game.h"
#include "game/input.h"
#include "level/level.h"
#include "sim/physics.h"

namespace {

Uint32 fakeNow = 1000;
Uint32 fakeTicks()
{
    return fakeNow;
}

// A joystick that is never opened: the game only hands the pointer back to
// the axis reader, which the tests replace.
int joystickStandIn;
SDL_Joystick* const fakeJoystick = reinterpret_cast<SDL_Joystick*>(&joystickStandIn);
Sint16 axisValue[2];
std::vector<int> axisReads;
Sint16 fakeAxis(SDL_Joystick* joystick, int axis)
{
    EXPECT_EQ(joystick, fakeJoystick);
    axisReads.push_back(axis);
    return axisValue[axis & 1];
}

class Physics : public ::testing::Test {
protected:
    Uint32 (*savedTicks)() = nullptr;
    Sint16 (*savedAxis)(SDL_Joystick*, int) = nullptr;

    void SetUp() override
    {
        game = Game();
        savedTicks = tickSource;
        savedAxis = readJoystickAxis;
        fakeNow = 1000;
        tickSource = fakeTicks;
        readJoystickAxis = fakeAxis;
        axisValue[0] = axisValue[1] = 0;
        axisReads.clear();
    }

    void TearDown() override
    {
        delete[] game.tiles;
        delete[] game.wallMask;
        delete[] game.levelName;
        delete[] game.coins;
        game = Game();
        tickSource = savedTicks;
        readJoystickAxis = savedAxis;
    }

    // Puts a board of equal-length rows into play, the ball on its start
    // cell (if any), the clocks at fakeNow and the phase at PLAYING.
    void board(std::initializer_list<const char*> rows, int timeLimit = 10)
    {
        LevelFile level = {};
        level.width = static_cast<int>(std::strlen(*rows.begin()));
        level.height = static_cast<int>(rows.size());
        level.tiles = new unsigned char[level.width * level.height];
        int i = 0;
        for (const char* row : rows)
            for (int x = 0; x < level.width; ++x) {
                // '?' stands for a code that is not a cell at all.
                const int code = cellCode(row[x]);
                level.tiles[i++] = static_cast<unsigned char>(code < 0 ? 7 : code);
            }
        level.timeLimit = timeLimit;
        level.title = new char[1]();
        level.hasSections = true;
        installLevel(level);
        game.phase = game.nextPhase = PHASE_PLAYING;
    }

    void place(float x, float y, float vx = 0, float vy = 0, float dx = 0, float dy = 0)
    {
        game.ballX = x;
        game.ballY = y;
        game.velX = vx;
        game.velY = vy;
        game.driveX = dx;
        game.driveY = dy;
    }

    // Exactly one step is due.
    void step() { stepPhysics(game.simClock + 1); }
};

TEST_F(Physics, RunsEveryStepThatIsDueAndNoMore)
{
    struct Row {
        int simClock, now, steps, simClockAfter;
    };
    // clang-format off
    const Row rows[] = {
        {500, 500, 0, 500},
        {500, 501, 1, 510},
        {500, 525, 3, 530},
        {500, 700, 20, 700},     // no cap on the steps of one call
        {500, 499, 0, 500},
        {-20, 5, 3, 10},         // signed times
        {INT_MAX - 5, INT_MAX, 1, INT_MAX},  // the clock stops at its end, no overflow
        {INT_MAX, INT_MAX, 0, INT_MAX},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.now);
        board({"________", "________", "________"});
        place(112, 48);
        game.joystick = fakeJoystick;
        axisReads.clear();
        game.keyRight = 1;
        game.simClock = r.simClock;
        const float ballX = game.ballX, cameraX = game.cameraX;
        stepPhysics(r.now);
        EXPECT_EQ(game.simClock, r.simClockAfter);
        // Both axes are read in every step, x first.
        ASSERT_EQ(axisReads.size(), static_cast<size_t>(2 * r.steps));
        for (size_t i = 0; i < axisReads.size(); ++i)
            EXPECT_EQ(axisReads[i], static_cast<int>(i % 2));
        if (r.steps == 0) {
            EXPECT_EQ(game.driveX, 0.0f);
            EXPECT_EQ(game.ballX, ballX);
            EXPECT_EQ(game.cameraX, cameraX);
        }
    }
}

TEST_F(Physics, FirstStepFromRestWithRightArrowByFloor)
{
    struct Row {
        char floor;
        float velX, driveX;
    };
    // clang-format off
    const Row rows[] = {
        {'_', 0.0125f, 0.089062497f},
        {'~', 0.0500000007f, 0.075000003f},
        {'=', 0.00156250002f, 0.0984619185f},
        {'S', 0.0125f, 0.089062497f},   // start, coin and unknown codes roll like floor
        {'o', 0.0125f, 0.089062497f},
        {'?', 0.0125f, 0.089062497f},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.floor);
        const char cells[] = {r.floor, r.floor, r.floor, r.floor, 0};
        board({cells, cells, cells});
        place(80, 48);
        game.keyRight = 1;
        step();
        EXPECT_EQ(game.velX, r.velX);
        EXPECT_EQ(game.driveX, r.driveX);
        EXPECT_EQ(game.ballX, 80.0f + r.velX);
        EXPECT_EQ(game.velY, 0.0f);
        EXPECT_EQ(game.driveY, 0.0f);
        EXPECT_EQ(game.ballY, 48.0f);
        // The dots roll by the drive's length, not the velocity's.
        EXPECT_EQ(game.rollDistance, r.driveX);
        EXPECT_EQ(game.nextPhase, PHASE_PLAYING);
    }
}

TEST_F(Physics, OppositeInputsAreBothApplied)
{
    // 0.01 - 0.1 + 0.1 is not 0.01 in single precision, so the step shows
    // whether both inputs were applied or they cancelled out.
    board({"____", "____", "____"});
    place(48, 48, 0, 0, 0.01f, 0.01f);
    game.keyLeft = game.keyRight = game.keyUp = game.keyDown = 1;
    step();
    EXPECT_EQ(game.velX, 0.00124999974f);
    EXPECT_EQ(game.driveX, 0.00890624803f);
    EXPECT_EQ(game.velY, 0.00124999974f);
    EXPECT_EQ(game.driveY, 0.00890624803f);
}

TEST_F(Physics, JoystickTiltSteersWithoutDeadZone)
{
    struct Row {
        Sint16 x, y;
        float velX, velY, driveX, driveY;
    };
    // clang-format off
    const Row rows[] = {
        {16384, 0, 0.00625000009f, 0, 0.0445312485f, 0},
        {0, -16384, 0, -0.00625000009f, 0, -0.0445312485f},
        {0, 0, 0, 0, 0, 0},
        {1, 0, 3.81469732e-07f, 0, 2.71797171e-06f, 0},   // the smallest tilt counts
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        board({"____", "____", "____"});
        game.joystick = fakeJoystick;
        axisValue[0] = r.x;
        axisValue[1] = r.y;
        step();
        EXPECT_EQ(game.velX, r.velX);
        EXPECT_EQ(game.velY, r.velY);
        EXPECT_EQ(game.driveX, r.driveX);
        EXPECT_EQ(game.driveY, r.driveY);
    }

    // Without an open joystick the axes are never read.
    board({"____", "____", "____"});
    game.joystick = nullptr;
    axisValue[0] = 16384;
    axisReads.clear();
    step();
    EXPECT_TRUE(axisReads.empty());
    EXPECT_EQ(game.driveX, 0.0f);
}

TEST_F(Physics, PusherActsBeforeTheSmoothing)
{
    // 0.04 before the smoothing leaves about 0.0397 after it, not 0.04.
    struct Row {
        char pusher;
        float velX, velY, driveX, driveY;
    };
    const Row rows[] = {
        {'>', 0.0396499969f, 0, 0.0399562493f, 0},
        {'<', -0.0396499969f, 0, -0.0399562493f, 0},
        {'v', 0, 0.0396499969f, 0, 0.0399562493f},
        {'^', 0, -0.0396499969f, 0, -0.0399562493f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pusher);
        const char cells[] = {'_', r.pusher, '_', 0};
        board({"___", cells, "___"});
        place(48, 48);
        step();
        EXPECT_EQ(game.velX, r.velX);
        EXPECT_EQ(game.velY, r.velY);
        EXPECT_EQ(game.driveX, r.driveX);
        EXPECT_EQ(game.driveY, r.driveY);
    }
}

TEST_F(Physics, ExitBonusCountsWholeSecondsLeft)
{
    struct Row {
        int timeLimit, elapsed, bonus;
    };
    // clang-format off
    const Row rows[] = {
        {10, 7990, 175},
        {10, 10000, 100},
        {10, 12340, 100},   // never less than the fixed part
        {-5, 0, 100},
        {0, 999, 100},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.elapsed);
        board({"E"}, r.timeLimit);
        place(16, 16);
        game.score = 1000;
        game.simClock = game.levelStartTime + r.elapsed;
        step();
        EXPECT_EQ(game.score, 1000 + r.bonus);
        EXPECT_EQ(game.nextPhase, PHASE_FINISHED);
    }
}

TEST_F(Physics, ExitEndsTheCallSoALateFrameCountsTheFinishOnce)
{
    // A frame 2 s late (the process was stopped, say) with the ball resting
    // on the exit: the first due step pays the bonus for 7990 ms (7 s) and
    // is the last one run, so the results show the finishing step's time.
    board({"E"}, 10);
    place(16, 16);
    game.simClock = game.levelStartTime + 7990;
    stepPhysics(game.simClock + 2000);
    EXPECT_EQ(game.score, 175);
    EXPECT_EQ(game.nextPhase, PHASE_FINISHED);
    EXPECT_EQ(game.simClock, game.levelStartTime + 8000);
}

TEST_F(Physics, ScoreStopsAtTheLargestInt)
{
    board({"E"}, MAX_TIME_LIMIT);
    place(16, 16);
    game.score = INT_MAX - 50;
    step();
    EXPECT_EQ(game.score, INT_MAX);

    Coin coin = {16, 16, 0xFFFF00, 8, 0};
    delete[] game.coins;
    game.coins = new Coin[1]{coin};
    game.coinCount = 1;
    game.score = INT_MAX - 5;
    collectCoins();
    EXPECT_EQ(game.score, INT_MAX);
    EXPECT_EQ(game.coinsTaken, 1);
}

TEST_F(Physics, FallRequestsByCellBeforeTheMoveAndBoundsAfterIt)
{
    // The ball rolls fast to the right from x 30 (or 60) in row 0, first one
    // step in a call, then two steps due in one call.
    struct Row {
        const char* cells;
        float x;
        Phase afterOne, afterTwo;
        int score, stepsOfTwo;
    };
    // clang-format off
    const Row rows[] = {
        {"_.", 30, PHASE_PLAYING, PHASE_FALLING, 0, 2},     // onto a hole: one step late
        {"__", 60, PHASE_FALLING, PHASE_FALLING, 0, 2},     // off the edge: the same step
        {"E.", 30, PHASE_FINISHED, PHASE_FINISHED, 350, 1}, // a finish stays a finish
        {".E", 30, PHASE_FALLING, PHASE_FALLING, 0, 2},     // a fall stays a fall
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cells);
        board({r.cells});
        game.score = 0;
        place(r.x, 16, 5, 0, 5, 0);
        step();
        EXPECT_EQ(game.nextPhase, r.afterOne);

        board({r.cells});
        game.score = 0;
        place(r.x, 16, 5, 0, 5, 0);
        const int before = game.simClock;
        stepPhysics(before + 11);
        EXPECT_EQ(game.nextPhase, r.afterTwo);
        EXPECT_EQ(game.score, r.score);
        EXPECT_EQ(game.simClock, before + 10 * r.stepsOfTwo);
        // The finishing step ran in full: the ball moved on over the hole.
        if (r.stepsOfTwo == 1) {
            EXPECT_GT(game.ballX, r.x);
        }
    }
}

TEST_F(Physics, AFallStandsWhenLaterStepsOfTheCallReachTheExit)
{
    // A held-up frame: the steps it owes carry the ball over a hole and on to
    // the exit. The steps run as before (the same path, ending at the exit),
    // but the player who fell sees the fall, not "Level finished!", and no
    // bonus is paid.
    struct Row {
        const char* cells;
        float x, vx;
        int late;
    };
    // clang-format off
    const Row rows[] = {
        {".E", 30, 5, 11},        // the hole, then the exit in the next step
        {"_.__E", 40, 4, 400},    // a frame stalled for 400 ms
        {"_.E", 20, 6, 100},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cells);
        // The path one step a call: where the exit is first under the ball.
        board({r.cells});
        place(r.x, 16, r.vx, 0, r.vx, 0);
        const int before = game.simClock;
        int steps = 0;
        bool fellFirst = false;
        for (bool overExit = false; !overExit && steps < 100; ++steps) {
            const int column = static_cast<int>(game.ballX / 32);
            overExit = column >= 0 && column < game.levelWidth && game.tiles[column] == TILE_EXIT;
            fellFirst = fellFirst || game.nextPhase == PHASE_FALLING; // asked by an earlier step
            step();
        }
        ASSERT_TRUE(fellFirst);
        ASSERT_LT((steps - 1) * 10, r.late); // all due in the one call
        const float endX = game.ballX;

        board({r.cells});
        place(r.x, 16, r.vx, 0, r.vx, 0);
        game.score = 70;
        game.simClock = before;
        stepPhysics(before + r.late);
        EXPECT_EQ(game.nextPhase, PHASE_FALLING);
        EXPECT_EQ(game.score, 70);
        EXPECT_EQ(game.simClock, before + 10 * steps);
        EXPECT_EQ(game.ballX, endX);
    }
}

TEST_F(Physics, CellUnderTheBallAndPositionsWithoutOne)
{
    // Every cell pushes right, so a push shows that a cell was read; a
    // position with no cell counts as no floor and falls.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float x, y;
        bool pushed, falls;
    };
    // clang-format off
    const Row rows[] = {
        {-5, 16, true, true},         // column 0 by truncation, but off the board
        {-31.5f, 16, true, true},
        {16, -31.5f, true, true},
        {63, 63, true, false},
        {-32, 16, false, true},
        {64, 16, false, true},        // exactly on the right edge: no cell
        {16, 64, false, true},        // exactly on the bottom edge
        {3e9f, 16, false, true},      // beyond any int column
        {-3e9f, 16, false, true},
        {16, inf, false, true},
        {-inf, 16, false, true},
        {nan, 16, false, true},
        {16, nan, false, true},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y);
        board({">>", ">>"});
        place(r.x, r.y);
        step();
        EXPECT_EQ(game.velX > 0.0f, r.pushed);
        EXPECT_EQ(game.nextPhase == PHASE_FALLING, r.falls);
    }
}

TEST_F(Physics, EdgeOfTheBoardHoldsTheBallButHasNoCell)
{
    struct Row {
        float x, y, dx, dy;
    };
    // Row 1 (column 1) so that a misread just past the edge lies outside the grid.
    const Row rows[] = {{63, 48, 8, 0}, {48, 63, 0, 8}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        board({"__", "__"});
        place(r.x, r.y, 0, 0, r.dx, r.dy);
        step();
        // The velocity is exactly 1: the centre lands on the edge, which the
        // bounds test counts as on the board.
        EXPECT_EQ(std::max(game.ballX, game.ballY), 64.0f);
        EXPECT_EQ(game.nextPhase, PHASE_PLAYING);
        // Rolling back onto the board from there still falls: the step
        // starts where there is no floor.
        place(game.ballX, game.ballY, -r.dx / 8, -r.dy / 8, -r.dx, -r.dy);
        step();
        EXPECT_LT(std::max(game.ballX, game.ballY), 64.0f);
        EXPECT_EQ(game.nextPhase, PHASE_FALLING);
    }
}

TEST_F(Physics, BoardWithoutCellsFalls)
{
    game.phase = game.nextPhase = PHASE_PLAYING;
    game.simClock = 100;
    stepPhysics(150);
    EXPECT_EQ(game.nextPhase, PHASE_FALLING);
    EXPECT_EQ(game.simClock, 150);
}

TEST_F(Physics, CameraAimsAheadAndClosesATwentieth)
{
    // cameraX ends at ((160 - (x + 25 velX)) + 19 cameraX) / 20; the last
    // row tells a true division from a multiplication by 0.05 (-61.1000023).
    struct Row {
        float camera, x, drive, after;
    };
    const Row rows[] = {
        {-40, 200, 0, -40},
        {-40, 198, 16, -42.5f},
        {-60, 190, 16, -61.0999985f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        board({"________"});
        place(r.x, 16, 0, 0, r.drive, 0);
        game.cameraX = r.camera;
        game.cameraY = 104;
        step();
        EXPECT_EQ(game.velX, r.drive / 8);
        EXPECT_EQ(game.cameraX, r.after);
        EXPECT_EQ(game.cameraY, 104.0f);
    }
}

TEST_F(Physics, CoinsWithinReachAreTaken)
{
    struct Row {
        float x, y;
        bool taken;
    };
    // clang-format off
    const Row rows[] = {
        {116, 112, false},   // 20 pixels away: not quite
        {115, 112, true},    // about 19.209
        {100, 100, true},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        game = Game();
        game.coins = new Coin[1]{{r.x, r.y, 0xFFFF00, 8, 0}};
        game.coinCount = 1;
        game.ballX = 100;
        game.ballY = 100;
        collectCoins();
        EXPECT_EQ(game.coins[0].taken, r.taken ? 1 : 0);
        EXPECT_EQ(game.coinsTaken, r.taken ? 1 : 0);
        EXPECT_EQ(game.score, r.taken ? 10 : 0);
        delete[] game.coins;
        game.coins = nullptr;
    }

    // Several at once; a coin already taken stays taken and counts no more.
    game = Game();
    game.ballX = 100;
    game.ballY = 100;
    game.coins = new Coin[3]{{100, 100, 0xFFFF00, 8, 1}, {105, 100, 0xFFFF00, 8, 0}, {100, 95, 0xFFFF00, 8, 0}};
    game.coinCount = 3;
    collectCoins();
    collectCoins();
    EXPECT_EQ(game.coinsTaken, 2);
    EXPECT_EQ(game.score, 20);
}

TEST_F(Physics, CoinsAreTakenInTheStepThatReachesThem)
{
    board({"_o_", "___"});
    place(20, 16, 0, 0, 0, 0);
    game.keyRight = 1;
    int steps = 0;
    while (game.coinsTaken == 0 && steps < 1000) {
        step();
        ++steps;
    }
    // The coin at x 48 is taken once the centre passes x 28.
    EXPECT_GT(game.ballX, 28.0f);
    EXPECT_LT(game.ballX, 29.0f);
    EXPECT_EQ(game.score, 10);
    EXPECT_EQ(game.coins[0].taken, 1);
}

// A small walled board with every kind of cell (and a code outside the cell
// table), played for 1,400 frames, 3,160 steps, from a fixed script of keys,
// joystick tilts and frame lengths; the ball rolls over every kind, bounces
// off the walls on all sides, takes three coins and crosses the hole and the
// exit. The checksum folds the bit patterns of the ball, velocity, drive,
// camera, roll, score, coins and phase request after every frame. It was
// recorded once from this code, after the cases above passed, and a separate
// single-precision model of the same rules, written in another language,
// gave the same value while every due step ran; since a step over the exit
// ends its call, the value was recorded again and matches the same play run
// one step per call, stopping each frame after a step over the exit. Any change to the order of the float operations,
// the constants, the step timing or the collisions changes it; if a change to the rules is meant, check the new path
// before recording the new value.
TEST_F(Physics, RandomSteeringOverUnevenFramesFollowsTheRecordedPath)
{
    board({
        "############",
        "#S___==~~__#",
        "#_#?_==~~_o#",
        "#_>>>v__<<_#",
        "#_^==v~~^__#",
        "#o^==<<<^_.#",
        "#__~~_#__o_#",
        "#_o__###___#",
        "#__==__~~_E#",
        "############",
    });
    game.joystick = fakeJoystick;

    std::uint64_t hash = 1469598103934665603ULL;
    auto fold = [&hash](std::uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            hash ^= (word >> (8 * i)) & 0xFF;
            hash *= 1099511628211ULL;
        }
    };
    auto foldFloat = [&fold](float v) {
        std::uint32_t word;
        std::memcpy(&word, &v, 4);
        fold(word);
    };

    const int frameLengths[] = {16, 17, 33, 9, 21, 50, 12};
    std::uint32_t seed = 12345;
    int now = game.simClock;
    for (int frame = 0; frame < 1400; ++frame) {
        if (frame % 6 == 0) {
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t keys = seed >> 28;
            game.keyLeft = keys & 1;
            game.keyRight = (keys >> 1) & 1;
            game.keyUp = (keys >> 2) & 1;
            game.keyDown = (keys >> 3) & 1;
        }
        if (frame % 15 == 0) {
            seed = seed * 1103515245u + 12345u;
            axisValue[0] = static_cast<Sint16>(static_cast<int>((seed >> 8) % 16001) - 8000);
            axisValue[1] = static_cast<Sint16>(static_cast<int>((seed >> 16) % 16001) - 8000);
        }
        now += frameLengths[frame % 7];
        stepPhysics(now);
        foldFloat(game.ballX);
        foldFloat(game.ballY);
        foldFloat(game.velX);
        foldFloat(game.velY);
        foldFloat(game.driveX);
        foldFloat(game.driveY);
        foldFloat(game.cameraX);
        foldFloat(game.cameraY);
        foldFloat(game.rollDistance);
        fold(static_cast<std::uint32_t>(game.score));
        fold(static_cast<std::uint32_t>(game.coinsTaken));
        fold(static_cast<std::uint32_t>(game.nextPhase));
        game.rollDistance = 0; // as each drawn frame does
    }
    EXPECT_EQ(hash, 0x35ef1ab98734fc0aULL) << std::hex << hash;
}

} // namespace
