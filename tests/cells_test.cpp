// The cell table walked row by row against the level reader, the wall mask,
// the coins, the start, the physics and the tile sheet: each reads its part
// of a kind from the one row. (Each cell's tile on the screen:
// Frame.EveryCellKindShowsTheImageItsRowNames; the page's editor's palette:
// tests/browser/editor.test.cjs.)
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "game/cells.h"
#include "game/clock.h"
#include "game/game.h"
#include "level/level.h"
#include "sim/physics.h"

namespace {

Uint32 fakeNow = 1000;
Uint32 fakeTicks()
{
    return fakeNow;
}

class Cells : public ::testing::Test {
protected:
    Uint32 (*savedTicks)() = nullptr;

    void SetUp() override
    {
        game = Game();
        savedTicks = tickSource;
        tickSource = fakeTicks;
    }

    void TearDown() override
    {
        clear();
        tickSource = savedTicks;
    }

    void clear()
    {
        delete[] game.tiles;
        delete[] game.wallMask;
        delete[] game.levelName;
        delete[] game.coins;
        game = Game();
    }

    // Reads the level file text as the game does and puts it into play.
    void play(const std::string& text)
    {
        clear();
        std::FILE* file = openLevelBytes(text);
        ASSERT_NE(file, nullptr);
        LevelFile level = {};
        const char* error = nullptr;
        ASSERT_TRUE(readLevel(file, "cells", level, &error)) << error;
        std::fclose(file);
        installLevel(level);
        game.phase = game.nextPhase = PHASE_PLAYING;
    }

    // One step with the ball at the centre of cell (1, 1), rolling right and
    // down with no drive.
    void stepOnTheMiddle()
    {
        game.ballX = 48;
        game.ballY = 48;
        game.velX = 1;
        game.velY = 0.5f;
        game.driveX = 0;
        game.driveY = 0;
        stepPhysics(game.simClock + 1);
    }

    // A 3x3 board with a start in its corner and the kind in the middle.
    static std::string boardAround(char character) { return std::string("S__\n_") + character + "_\n___\n@10@t@\n"; }
};

} // namespace

TEST_F(Cells, RowsAreDistinctAndTheirTilesFitTheSheet)
{
    std::set<char> characters;
    std::set<int> codes;
    std::set<std::string> names; // the editor's buttons are known by them
    for (const CellKind& kind : CELL_KINDS) {
        SCOPED_TRACE(kind.character);
        EXPECT_TRUE(characters.insert(kind.character).second);
        EXPECT_TRUE(codes.insert(kind.code).second);
        EXPECT_TRUE(names.insert(kind.name).second);
        EXPECT_STRNE(kind.name, "");
        EXPECT_STRNE(kind.label, "");
        EXPECT_GE(kind.image, -1);
        EXPECT_LT(kind.image, TILE_IMAGES);
        EXPECT_EQ(&cellKind(kind.code), &CELL_KINDS_BY_CODE.kind[kind.code]);
        EXPECT_EQ(cellKind(kind.code).character, kind.character);
    }
    // A code no row has rolls and shows as plain floor.
    EXPECT_EQ(cellKind(4).effect, EFFECT_NONE);
    EXPECT_EQ(cellKind(4).floor, FLOOR_PLAIN);
    EXPECT_EQ(cellKind(4).image, cellKind(TILE_FLOOR).image);
}

TEST_F(Cells, TheReaderGivesEachCharacterItsCode)
{
    for (const CellKind& kind : CELL_KINDS) {
        SCOPED_TRACE(kind.character);
        EXPECT_EQ(cellCode(static_cast<unsigned char>(kind.character)), kind.code);
        play(boardAround(kind.character));
        EXPECT_EQ(game.tiles[4], kind.code);
    }
    // Every other byte is no cell character.
    int others = 0;
    for (int byte = 0; byte < 256; ++byte)
        others += cellCode(byte) < 0;
    EXPECT_EQ(others, 256 - static_cast<int>(sizeof CELL_KINDS / sizeof CELL_KINDS[0]));
}

TEST_F(Cells, WallsCoinsAndStartsComeFromTheRow)
{
    for (const CellKind& kind : CELL_KINDS) {
        SCOPED_TRACE(kind.character);
        play(boardAround(kind.character));
        // The corner cell sees the middle one to its south-east.
        EXPECT_EQ((game.wallMask[0] & WALL_SE) != 0, kind.wall);
        EXPECT_EQ(game.coinCount, kind.coin ? 1 : 0);
        // The last start wins: the middle one when it is a start.
        EXPECT_EQ(game.startX, kind.start ? 48.0f : 16.0f);
        EXPECT_EQ(game.startY, kind.start ? 48.0f : 16.0f);
    }
}

TEST_F(Cells, ThePhysicsDoesWhatTheRowSays)
{
    // The velocity one step leaves from (1, 0.5) with no drive, on plain
    // floor, for each floor rule, worked apart: v * 0.99 * 7 / 8,
    // v * 63 / 64 and v * 0.95 / 2.
    const float plainX = 0.86625f, plainY = 0.433125f;
    // clang-format off
    struct Floor { FloorRule rule; float velX, velY; } floors[] = {
        {FLOOR_PLAIN, plainX, plainY},
        {FLOOR_SLIPPERY, 0.984375f, 0.4921875f},
        {FLOOR_ROUGH, 0.475f, 0.2375f},
    };
    // clang-format on
    for (const CellKind& kind : CELL_KINDS) {
        if (kind.wall)
            continue; // no ball's centre reaches a wall's middle
        SCOPED_TRACE(kind.character);
        play(boardAround(kind.character));
        stepOnTheMiddle();
        const Phase expected = kind.effect == EFFECT_HOLE ? PHASE_FALLING
            : kind.effect == EFFECT_EXIT                  ? PHASE_FINISHED
                                                          : PHASE_PLAYING;
        EXPECT_EQ(game.nextPhase, expected);
        if (kind.effect == EFFECT_PUSH_X) {
            EXPECT_EQ(game.velX > plainX, kind.push > 0);
            EXPECT_FLOAT_EQ(game.velY, plainY);
        } else if (kind.effect == EFFECT_PUSH_Y) {
            EXPECT_FLOAT_EQ(game.velX, plainX);
            EXPECT_EQ(game.velY > plainY, kind.push > 0);
        } else {
            const Floor* floor = nullptr;
            for (const Floor& f : floors)
                if (f.rule == kind.floor)
                    floor = &f;
            ASSERT_NE(floor, nullptr) << "floor rule " << static_cast<int>(kind.floor)
                                      << " has no velocity worked apart here";
            EXPECT_FLOAT_EQ(game.velX, floor->velX);
            EXPECT_FLOAT_EQ(game.velY, floor->velY);
        }
    }
}
