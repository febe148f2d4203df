// Wall collision: the edge and corner pushes of the cell under the ball, the
// double push-out and the bounce. Positions within the cell are written from
// the cell's top-left corner; floats are compared exactly, the expected values
// worked out apart from this code in single precision.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "game/game.h"
#include "level/level.h"
#include "sim/walls.h"

namespace {

struct Ball {
    float x, y, velX, velY, driveX, driveY;
};

void setBall(const Ball& b)
{
    game.ballX = b.x;
    game.ballY = b.y;
    game.velX = b.velX;
    game.velY = b.velY;
    game.driveX = b.driveX;
    game.driveY = b.driveY;
}

void expectBall(const Ball& b)
{
    EXPECT_EQ(game.ballX, b.x);
    EXPECT_EQ(game.ballY, b.y);
    EXPECT_EQ(game.velX, b.velX);
    EXPECT_EQ(game.velY, b.velY);
    EXPECT_EQ(game.driveX, b.driveX);
    EXPECT_EQ(game.driveY, b.driveY);
}

class Walls : public ::testing::Test {
protected:
    // A 3 x 3 board; each test sets the masks it needs.
    void SetUp() override
    {
        game = Game();
        game.levelWidth = 3;
        game.levelHeight = 3;
        game.tiles = new unsigned char[9]();
        game.wallMask = new unsigned char[9]();
    }

    void TearDown() override
    {
        delete[] game.tiles;
        delete[] game.wallMask;
        delete[] game.levelName;
        delete[] game.coins;
        game = Game();
    }
};

TEST_F(Walls, PushesAndBouncesFromTheMiddleCell)
{
    // The middle cell (1, 1) starts at level point (32, 32).
    struct Row {
        const char* name;
        unsigned char mask;
        Ball before, after;
    };
    // clang-format off
    const Row rows[] = {
        {"no walls", 0, {32 + 26, 32 + 16, 2, 0, 2, 0}, {32 + 26, 32 + 16, 2, 0, 2, 0}},
        // 6 too deep: pushed to 20, then again to 14; (2, 0) bounces to (-0.5, 0).
        {"east", WALL_E, {32 + 26, 32 + 16, 2, 0, 2, 0}, {32 + 14, 32 + 16, -0.5f, 0, -0.5f, 0}},
        {"east, just touching", WALL_E, {32 + 20, 32 + 16, 2, 0, 2, 0}, {32 + 20, 32 + 16, 2, 0, 2, 0}},
        {"west, just touching", WALL_W, {32 + 12, 32 + 16, -2, 0, -2, 0}, {32 + 12, 32 + 16, -2, 0, -2, 0}},
        {"south, just touching", WALL_S, {32 + 16, 32 + 20, 0, 2, 0, 2}, {32 + 16, 32 + 20, 0, 2, 0, 2}},
        {"north, just touching", WALL_N, {32 + 16, 32 + 12, 0, -2, 0, -2}, {32 + 16, 32 + 12, 0, -2, 0, -2}},
        // Moving away still bounces: back toward the wall at a quarter.
        {"east, moving away", WALL_E, {32 + 22, 32 + 16, -1, 0, 0, 0}, {32 + 18, 32 + 16, 0.25f, 0, 1.25f, 0}},
        // Only the part along the push turns; the part across it stays.
        {"west, sliding", WALL_W, {32 + 6, 32 + 16, -2, 1, -2, 1}, {32 + 18, 32 + 16, 0.5f, 1, 0.5f, 1}},
        {"north", WALL_N, {32 + 16, 32 + 4, 0, -2, 0, -2}, {32 + 16, 32 + 20, 0, 0.5f, 0, 0.5f}},
        // Push (-6, -5); after the first push-out the south-east corner is
        // 16.97 away and adds nothing; normal (-6, -5) / 7.8102.
        {"east and south", WALL_E | WALL_S | WALL_SE, {32 + 26, 32 + 25, 1, 1, 0, 0},
         {32 + 14, 32 + 15, -0.352458954f, -0.127049208f, -1.35245895f, -1.12704921f}},
        // d2 50, dist 7.0710678, push (0.98995, 0.98995) applied once;
        // k -1.76777, so the velocity turns to (0.25, 0.25).
        {"north-west corner", WALL_NW, {32 + 5, 32 + 5, -1, -1, 0, 0},
         {37.9899483f, 37.9899483f, 0.25f, 0.25f, 1.25f, 1.25f}},
        // d2 68, dist 8.2462, push (-1.4552, 1.2127): measured from (12, 12).
        {"north-east corner", WALL_NE, {32 + 24, 32 + 2, 1, -1, 0, 0},
         {54.5447845f, 35.212677f, -0.352458954f, 0.127049208f, -1.35245895f, 1.12704921f}},
        {"corner exactly 12 away", WALL_NW, {32 + 0, 32 + 12, -1, 0, -1, 0}, {32 + 0, 32 + 12, -1, 0, -1, 0}},
        {"corner exactly 12 away, east", WALL_NE, {32 + 20, 32 + 0, 1, -1, 1, -1}, {32 + 20, 32 + 0, 1, -1, 1, -1}},
        {"on the corner point", WALL_NW, {32 + 0, 32 + 0, -1, -1, -1, -1}, {32 + 0, 32 + 0, -1, -1, -1, -1}},
        {"walled in, centred", 0xFF, {32 + 16, 32 + 16, 1, 1, 1, 1}, {32 + 16, 32 + 16, 1, 1, 1, 1}},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        game.wallMask[4] = r.mask;
        setBall(r.before);
        collideWalls();
        expectBall(r.after);
    }
}

TEST_F(Walls, CellHeldByTheCentreJustLeftOfTheBoard)
{
    // -32 < x < 0 lies in column 0 by truncation toward zero, so cell (0, 1)
    // and its wall to the north act: pushed 8, twice.
    game.wallMask[3] = WALL_N;
    setBall({-5, 32 + 4, 0, -2, 0, -2});
    collideWalls();
    expectBall({-5, 32 + 20, 0, 0.5f, 0, 0.5f});
}

TEST_F(Walls, CentreWithoutACellMeetsNoWalls)
{
    // Every cell says it is walled in, so reading any of them would push.
    std::memset(game.wallMask, 0xFF, 9);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float x, y;
    };
    // clang-format off
    const Row rows[] = {
        {96, 48}, {48, 96}, {96, 96},   // exactly on the right or bottom edge
        {-32, 48}, {48, -32}, {100, 48}, {1e20f, 48}, {-3e9f, 48}, {inf, 48}, {48, -inf},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y);
        setBall({r.x, r.y, 1, 1, 1, 1});
        collideWalls();
        expectBall({r.x, r.y, 1, 1, 1, 1});
    }
    setBall({nan, 48, 1, 1, 1, 1});
    collideWalls();
    EXPECT_EQ(game.ballY, 48.0f);
    EXPECT_EQ(game.velX, 1.0f);

    // A board without cells.
    game.levelWidth = game.levelHeight = 0;
    setBall({-5, -5, 1, 1, 1, 1});
    collideWalls();
    expectBall({-5, -5, 1, 1, 1, 1});
}

TEST_F(Walls, WallCellActsOnlyThroughItsNeighboursMasks)
{
    LevelFile level = {};
    level.width = 3;
    level.height = 3;
    level.tiles = new unsigned char[9]{TILE_FLOOR, TILE_FLOOR, TILE_FLOOR, TILE_FLOOR, TILE_WALL,
                                       TILE_FLOOR, TILE_FLOOR, TILE_FLOOR, TILE_FLOOR};
    level.timeLimit = 10;
    level.title = new char[1]();
    installLevel(level);

    // Inside the wall cell, with floor all round, the ball moves on freely.
    setBall({40, 50, 2, -1, 2, -1});
    collideWalls();
    expectBall({40, 50, 2, -1, 2, -1});

    // From the floor cell to its west the same wall stops it.
    setBall({26, 48, 2, 0, 2, 0});
    collideWalls();
    expectBall({14, 48, -0.5f, 0, -0.5f, 0});
}

} // namespace
