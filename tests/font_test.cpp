// Glyph metrics from the font strip, glyphs in their four modes, and text.
#include <gtest/gtest.h>

#include <vector>

#include "game/game.h"
#include "render/font.h"
#include "render_helpers.h"

namespace {

const int SCREEN_W = 352;
const int SCREEN_H = 272;

class Font : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = Game();
        game.screen = makeSurface(SCREEN_W, SCREEN_H);
        ASSERT_NE(game.screen, nullptr);
    }
    void TearDown() override
    {
        SDL_FreeSurface(game.screen);
        SDL_FreeSurface(game.font);
        game = Game();
    }

    // A strip of `cells` empty cells of side w, with one spare row below them
    // that fills no cell.
    void makeFont(int w, int cells)
    {
        game.font = makeSurface(w, w * cells + 1);
        ASSERT_NE(game.font, nullptr);
        SDL_FillRect(game.font, nullptr, 0);
    }

    // Ink in rows r0 .. r1 and columns c0 .. c1 of a cell.
    void ink(int cell, int c0, int c1, int r0, int r1, Uint32 colour)
    {
        const int w = game.font->w;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                pixelAt(game.font, c, cell * w + r) = colour;
    }

    // The usual test font, side 16: '!' one column of ink, '"' a white block
    // in columns 3 to 9, '#' an empty cell, '$' coloured ink with a hole.
    void makeTestFont(int w = 16)
    {
        makeFont(w, 4);
        ink(0, 7, 7, 2, 12, 0xFFFFFF);
        ink(1, 3, 9, 0, w - 1, 0xFFFFFF);
        ink(3, 2, 6, 1, 5, 0x804020);
        pixelAt(game.font, 4, 3 * w + 3) = 0;
        measureGlyphs();
    }

    void fill(Uint32 colour) { SDL_FillRect(game.screen, nullptr, colour); }

    std::vector<Uint32> grab()
    {
        std::vector<Uint32> all;
        for (int y = 0; y < SCREEN_H; ++y)
            for (int x = 0; x < SCREEN_W; ++x)
                all.push_back(pixelAt(game.screen, x, y));
        return all;
    }
};

} // namespace

TEST_F(Font, MetricsAreMeasuredFromTheStrip)
{
    makeTestFont();
    // clang-format off
    struct Case {
        int k, left, width;
    } cases[] = {
        {0, 7, 0}, // ink in one column only: invisible, no advance
        {1, 3, 6}, // ink in columns 3 to 9: draws 3 to 8
        {2, 0, 0}, // no ink at all: no glyph and no advance
        {3, 2, 4},
        {4, 0, 0}, // past the strip
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(game.glyphLeft[c.k], c.left) << c.k;
        EXPECT_EQ(game.glyphWidth[c.k], c.width) << c.k;
    }
}

TEST_F(Font, StripOfMoreThan256CellsFillsOnlyTheTables)
{
    makeFont(4, 300);
    ink(0, 1, 3, 0, 0, 0xFFFFFF);
    ink(255, 0, 2, 1, 1, 0xFFFFFF);
    // Cells 256 and up would write past glyphLeft into glyphWidth and on.
    for (int cell = 256; cell < 300; ++cell)
        ink(cell, 2, 3, 0, 0, 0xFFFFFF);
    float* const dots = reinterpret_cast<float*>(0x1234);
    game.ballDotsRest = dots;
    measureGlyphs();
    EXPECT_EQ(game.glyphLeft[0], 1);
    EXPECT_EQ(game.glyphWidth[0], 2);
    EXPECT_EQ(game.glyphLeft[255], 0);
    EXPECT_EQ(game.glyphWidth[255], 2);
    EXPECT_EQ(game.ballDotsRest, dots);
    game.ballDotsRest = nullptr;
}

TEST_F(Font, GlyphModesOnAGreyScreen)
{
    makeTestFont();
    // clang-format off
    struct Case {
        int mode;
        Uint32 expected;
    } cases[] = {
        {0, 0x887068},  // average
        {1, 0xFFE0D0},  // saturating add, red limited
        {-1, 0x477799}, // shadow: screen times (255 - ink) / 256
        {2, 0x804020},  // every other mode copies the ink
        {-2, 0x804020},
        {99, 0x804020},
    };
    // clang-format on
    for (const Case& c : cases) {
        fill(0x90A0B0);
        drawGlyph(50, 60, '$', c.mode);
        // Drawn part: cell columns 2 .. 5 at x 50 .. 53, rows 1 .. 5.
        for (int y = 55; y < 80; ++y) {
            for (int x = 45; x < 60; ++x) {
                const bool hole = x == 52 && y == 63;
                const bool drawn = x >= 50 && x <= 53 && y >= 61 && y <= 65 && !hole;
                ASSERT_EQ(pixelAt(game.screen, x, y), drawn ? c.expected : 0x90A0B0u)
                    << "mode " << c.mode << " at " << x << "," << y;
            }
        }
    }
    // Space draws nothing in any mode.
    fill(0x90A0B0);
    const std::vector<Uint32> before = grab();
    for (int mode : {0, 1, -1, 2})
        drawGlyph(50, 60, ' ', mode);
    EXPECT_EQ(grab(), before);
}

TEST_F(Font, ShadowThenGlyphOnBlackAndWhite)
{
    makeTestFont();
    // '"' covers x 20 .. 25, y 30 .. 45; its shadow x 21 .. 26, y 31 .. 46.
    // clang-format off
    struct Case {
        Uint32 background;
        int x, y;
        Uint32 expected;
    } cases[] = {
        {0x000000, 20, 30, 0x7F7F7F}, // glyph
        {0x000000, 22, 35, 0x7F7F7F}, // glyph over shadow
        {0x000000, 26, 40, 0x000000}, // shadow only
        {0x000000, 27, 40, 0x000000}, // nothing
        {0xFFFFFF, 20, 30, 0xFFFFFF}, // glyph where no shadow reached
        {0xFFFFFF, 25, 30, 0xFFFFFF},
        {0xFFFFFF, 20, 45, 0xFFFFFF},
        {0xFFFFFF, 21, 31, 0x7F7F7F}, // glyph over shadow
        {0xFFFFFF, 26, 31, 0x000000}, // shadow only: the rightmost column
        {0xFFFFFF, 23, 46, 0x000000}, // shadow only: the bottom row
        {0xFFFFFF, 27, 40, 0xFFFFFF},
        {0xFFFFFF, 20, 46, 0xFFFFFF},
    };
    // clang-format on
    for (const Case& c : cases) {
        fill(c.background);
        drawText(20, 30, "\"");
        EXPECT_EQ(pixelAt(game.screen, c.x, c.y), c.expected)
            << std::hex << c.background << std::dec << " at " << c.x << "," << c.y;
    }
}

TEST_F(Font, CharactersAreSetEdgeToEdgeEachOverTheLastShadow)
{
    makeTestFont();
    fill(0xFFFFFF);
    drawText(20, 30, "\"\"");
    // The second glyph starts right after the first's six columns, over the
    // first's last shadow column, and its ink lies on top of that shadow.
    EXPECT_EQ(pixelAt(game.screen, 25, 31), 0x7F7F7Fu);
    EXPECT_EQ(pixelAt(game.screen, 26, 31), 0x7F7F7Fu);
    EXPECT_EQ(pixelAt(game.screen, 26, 30), 0xFFFFFFu);
    EXPECT_EQ(pixelAt(game.screen, 31, 30), 0xFFFFFFu);
    EXPECT_EQ(pixelAt(game.screen, 32, 31), 0x000000u);
    EXPECT_EQ(pixelAt(game.screen, 33, 31), 0xFFFFFFu);
}

// Texts that must draw just what another text draws.
TEST_F(Font, SpacesMoveHalfAGlyphAndCodesWithoutAGlyphNeitherDrawNorMove)
{
    // clang-format off
    struct Case {
        int w;
        const char* text;
        int x;
        const char* same;
        int sameX;
    } cases[] = {
        {16, "", 20, nullptr, 0},
        {16, "   ", 20, nullptr, 0},
        {16, "  \"", 20, "\"", 36}, // spaces of w / 2
        {15, "  \"", 20, "\"", 34},
        {16, "!\"", 20, "\"", 20},  // the one-column glyph neither draws nor moves
        {16, "#\"", 20, "\"", 20},  // nor does the empty cell
        {16, "\xff\"", 20, "\"", 20}, // nor a code past the strip
        {16, "\"\r\n\t\x01\"", 20, "\"\"", 20}, // nor codes below the space
    };
    // clang-format on
    for (const Case& c : cases) {
        SDL_FreeSurface(game.font);
        game.font = nullptr;
        makeTestFont(c.w);
        fill(0x808080);
        if (c.same)
            drawText(c.sameX, 30, c.same);
        const std::vector<Uint32> expected = grab();
        fill(0x808080);
        drawText(c.x, 30, c.text);
        EXPECT_EQ(grab(), expected) << "'" << c.text << "' w " << c.w;
    }
}

// Glyphs at the frame's edges draw their part inside it, pixel for pixel as
// the same glyph drawn whole, and nothing outside it.
TEST_F(Font, GlyphsAreClippedToTheFrame)
{
    makeTestFont();
    // clang-format off
    struct Case {
        int x, y, dx, dy; // dx, dy move the glyph to where it lies whole
    } cases[] = {
        {-3, 100, 20, 0}, {-7, 100, 20, 0}, {317, 100, -20, 0}, {320, 100, -20, 0},
        {100, -5, 0, 30}, {100, -17, 0, 30}, {100, 230, 0, -30}, {100, 240, 0, -30},
        {-2, -4, 20, 30}, {316, 236, -20, -30},
    };
    // clang-format on
    const Uint32 outside = 0x3366CC;
    for (const Case& c : cases) {
        for (int mode : {0, -1, 7}) {
            fill(outside);
            drawGlyph(c.x + c.dx, c.y + c.dy, '"', mode);
            const std::vector<Uint32> whole = grab();
            fill(outside);
            drawGlyph(c.x, c.y, '"', mode);
            for (int y = 0; y < SCREEN_H; ++y) {
                for (int x = 0; x < SCREEN_W; ++x) {
                    const int wx = x + c.dx, wy = y + c.dy;
                    Uint32 expected = outside;
                    if (x < 320 && y < 240 && wx >= 0 && wx < SCREEN_W && wy >= 0 && wy < SCREEN_H)
                        expected = whole[wy * SCREEN_W + wx];
                    ASSERT_EQ(pixelAt(game.screen, x, y), expected)
                        << c.x << "," << c.y << " mode " << mode << " at " << x << "," << y;
                }
            }
        }
    }
    // A long line running off the right edge stays inside the frame.
    fill(outside);
    drawText(250, 100, "\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"");
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 320; x < SCREEN_W; ++x)
            ASSERT_EQ(pixelAt(game.screen, x, y), outside) << x << "," << y;
    EXPECT_NE(pixelAt(game.screen, 319, 100), outside);
}
