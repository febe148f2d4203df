// Blends, discs and tiles: the lowest layer of the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/game.h"
#include "render/pixels.h"
#include "render_helpers.h"

namespace {

// The screen is wider and taller than the frame so that any write past
// column 319 or row 239 shows, and its stride is not 320.
const int SCREEN_W = 352;
const int SCREEN_H = 264;
const Uint32 UNTOUCHED = 0xA5C3E1;

void setPixel(SDL_Surface* surface, int x, int y, Uint32 value)
{
    static_cast<Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x] = value;
}

class PixelScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = Game();
        game.screen = makeSurface(SCREEN_W, SCREEN_H);
        ASSERT_NE(game.screen, nullptr);
        SDL_FillRect(game.screen, nullptr, UNTOUCHED);
    }
    void TearDown() override
    {
        SDL_FreeSurface(game.screen);
        SDL_FreeSurface(game.tileSheet);
        game = Game();
    }

    // Every pixel of the whole surface, for comparing two drawings.
    std::vector<Uint32> grab()
    {
        std::vector<Uint32> all;
        for (int y = 0; y < SCREEN_H; ++y)
            for (int x = 0; x < SCREEN_W; ++x)
                all.push_back(pixelAt(game.screen, x, y));
        return all;
    }

    std::vector<std::pair<int, int>> written()
    {
        std::vector<std::pair<int, int>> points;
        for (int y = 0; y < SCREEN_H; ++y)
            for (int x = 0; x < SCREEN_W; ++x)
                if (pixelAt(game.screen, x, y) != UNTOUCHED)
                    points.push_back({x, y});
        return points;
    }
};

int channel(Uint32 pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

} // namespace

TEST(Blends, EachGivesItsValueEitherWayRoundWithTheTopByteClear)
{
    struct Case {
        Uint32 (*blend)(Uint32, Uint32);
        Uint32 a, b, expected;
    } cases[] = {
        {blendAverage, 0xFFFFFF, 0x000000, 0x7F7F7F},
        {blendAverage, 0x010101, 0x000000, 0x000000},
        {blendAverage, 0x010203, 0x030201, 0x020202},
        {blendMultiply, 0xFFFFFF, 0xFFFFFF, 0xFEFEFE},
        {blendMultiply, 0x808080, 0xFFFFFF, 0x7F7F7F},
        {blendMultiply, 0xFF8001, 0x0280FF, 0x014000},
        {blendAddSaturate, 0x808080, 0x808080, 0xFFFFFF},
        {blendAddSaturate, 0x7F0000, 0x800000, 0xFF0000},
        {blendAddSaturate, 0x0000FF, 0x000001, 0x0000FF},
        {blendAddSaturate, 0x00FF00, 0x000100, 0x00FF00},
        // Bits 24-31 take no part and come out clear.
        {blendAverage, 0xFF000000, 0xFF000000, 0x000000},
        {blendMultiply, 0xFFFFFFFF, 0xFFFFFFFF, 0xFEFEFE},
        {blendAddSaturate, 0xFF102030, 0xFF010203, 0x112233},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.blend(c.a, c.b), c.expected) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(c.blend(c.b, c.a), c.expected) << std::hex << c.b << " " << c.a;
    }
}

// Every pair of channel values, in every channel at once, against the plain
// per-channel rule: no carry may leak from one channel into the next.
TEST(Blends, EveryChannelPairFollowsTheChannelRule)
{
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            const Uint32 a = 0xAB000000u | (i << 16) | (j << 8) | ((i + j) & 0xFF);
            const Uint32 b = 0x5C000000u | (j << 16) | (i << 8) | ((i * 7 + 3) & 0xFF);
            Uint32 average = 0, multiply = 0, add = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int x = channel(a, shift), y = channel(b, shift);
                average |= static_cast<Uint32>((x + y) / 2) << shift;
                multiply |= static_cast<Uint32>(x * y / 256) << shift;
                add |= static_cast<Uint32>(x + y > 255 ? 255 : x + y) << shift;
            }
            ASSERT_EQ(blendAverage(a, b), average) << i << " " << j;
            ASSERT_EQ(blendMultiply(a, b), multiply) << i << " " << j;
            ASSERT_EQ(blendAddSaturate(a, b), add) << i << " " << j;
        }
    }
}

#if defined(__SSE2__)
// The two four-pixel multiplies (the desktop's high multiply, the page's low
// multiply and shift) against the channel rule for every pair of channel
// values, with t's top byte set (the screen under a text shadow may have
// one) and s's clear.
TEST(Blends, FourPixelMultipliesFollowTheChannelRule)
{
    using Four = __m128i (*)(__m128i, __m128i);
    for (Four four : {Four(blendMultiplyFourHigh), Four(blendMultiplyFourLow)}) {
        for (int i = 0; i < 256; ++i) {
            Uint32 t[4], s[4], out[4];
            for (int j = 0; j < 256; j += 4) {
                for (int k = 0; k < 4; ++k) {
                    const int jj = j + k;
                    t[k] = 0xC7000000u | (i << 16) | (jj << 8) | (255 - i);
                    s[k] = (jj << 16) | (i << 8) | ((i * 7 + jj) & 0xFF);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                                 four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(out[k], blendMultiply(t[k], s[k])) << i << " " << j + k;
            }
        }
    }
}
#endif

TEST_F(PixelScreen, SmallDiscsHaveTheirExactShapes)
{
    struct Case {
        int r;
        std::vector<std::pair<int, int>> points; // offsets from the centre
    } cases[] = {
        {1, {{-1, 0}, {0, 0}}},
        {2, {{-1, -1}, {0, -1}, {-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}}},
        {0, {}},
        {-3, {}},
    };
    for (const Case& c : cases) {
        SDL_FillRect(game.screen, nullptr, UNTOUCHED);
        fillCircle(100, 50, c.r, 0x00FF00);
        std::vector<std::pair<int, int>> expected;
        for (auto [dx, dy] : c.points)
            expected.push_back({100 + dx, 50 + dy});
        std::sort(expected.begin(), expected.end(),
                  [](auto p, auto q) { return p.second != q.second ? p.second < q.second : p.first < q.first; });
        EXPECT_EQ(written(), expected) << "radius " << c.r;
    }
    // The colour is written whole, top byte included.
    fillCircle(10, 10, 1, 0x12345678);
    EXPECT_EQ(pixelAt(game.screen, 10, 10), 0x12345678u);
}

// A disc cut by an edge of the frame is the uncut disc's part inside it, and
// nothing lands outside the frame even where the surface goes on.
TEST_F(PixelScreen, DiscsAreClippedToTheFrame)
{
    // clang-format off
    struct Case {
        int cx, cy;   // clipped disc
        int sx, sy;   // shift to a place where the same disc lies fully inside
    } cases[] = {
        {-5, 100, 30, 0},
        {330, 100, -30, 0},
        {150, -7, 0, 30},
        {150, 246, 0, -30},
        {-6, -6, 30, 30},
    };
    // clang-format on
    for (const Case& c : cases) {
        SDL_FillRect(game.screen, nullptr, UNTOUCHED);
        fillCircle(c.cx + c.sx, c.cy + c.sy, 12, 0xFF00FF);
        std::vector<Uint32> whole = grab();
        SDL_FillRect(game.screen, nullptr, UNTOUCHED);
        fillCircle(c.cx, c.cy, 12, 0xFF00FF);
        int drawn = 0;
        for (int y = 0; y < SCREEN_H; ++y) {
            for (int x = 0; x < SCREEN_W; ++x) {
                const bool inFrame = x < 320 && y < 240;
                const int wx = x + c.sx, wy = y + c.sy;
                Uint32 expected = UNTOUCHED;
                if (inFrame && wx >= 0 && wx < SCREEN_W && wy >= 0 && wy < SCREEN_H)
                    expected = whole[wy * SCREEN_W + wx];
                ASSERT_EQ(pixelAt(game.screen, x, y), expected) << c.cx << "," << c.cy << " at " << x << "," << y;
                drawn += pixelAt(game.screen, x, y) != UNTOUCHED;
            }
        }
        EXPECT_GT(drawn, 0) << c.cx << "," << c.cy;
    }
    // The disc at 330 reaches just the two last columns.
    SDL_FillRect(game.screen, nullptr, UNTOUCHED);
    fillCircle(330, 100, 12, 0xFF00FF);
    EXPECT_NE(pixelAt(game.screen, 318, 100), UNTOUCHED);
    EXPECT_NE(pixelAt(game.screen, 319, 100), UNTOUCHED);
    EXPECT_EQ(pixelAt(game.screen, 317, 100), UNTOUCHED);
}

// Tile pixels tell their own place: tile number, row and column.
TEST_F(PixelScreen, TilesAreCopiedAndClippedToTheFrame)
{
    // A sheet wider than a tile, so its stride is not 32 words.
    game.tileSheet = makeSurface(40, 4 * 32);
    ASSERT_NE(game.tileSheet, nullptr);
    for (int y = 0; y < game.tileSheet->h; ++y)
        for (int x = 0; x < game.tileSheet->w; ++x)
            setPixel(game.tileSheet, x, y, 0x01000000u | (y / 32) << 16 | (y % 32) << 8 | x);

    // clang-format off
    struct Case {
        int x, y, index, pixels;
    } cases[] = {
        {100, 50, 2, 32 * 32},
        {-31, 10, 1, 32},     // the tile's last column at screen column 0
        {319, 10, 1, 32},     // its first column at screen column 319
        {320, 10, 1, 0},
        {-32, 10, 1, 0},
        {50, -31, 3, 32},     // its last row at screen row 0
        {50, 239, 3, 32},     // its first row at screen row 239
        {50, 240, 3, 0},
        {50, -32, 3, 0},
        {300, 230, 0, 20 * 10},
        {-31, -31, 0, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SDL_FillRect(game.screen, nullptr, UNTOUCHED);
        drawTile(c.x, c.y, c.index);
        int count = 0;
        for (int y = 0; y < SCREEN_H; ++y) {
            for (int x = 0; x < SCREEN_W; ++x) {
                const int col = x - c.x, row = y - c.y;
                const bool covered = x < 320 && y < 240 && col >= 0 && col < 32 && row >= 0 && row < 32;
                const Uint32 expected = covered ? (0x01000000u | c.index << 16 | row << 8 | col) : UNTOUCHED;
                ASSERT_EQ(pixelAt(game.screen, x, y), expected) << c.x << "," << c.y << " at " << x << "," << y;
                count += covered;
            }
        }
        EXPECT_EQ(count, c.pixels) << c.x << "," << c.y;
    }
}
