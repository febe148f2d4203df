// The tunnel background: its tables and the frame drawn from them.
#include <gtest/gtest.h>

#include <vector>

#include "game/game.h"
#include "render/pixels.h"
#include "render/tunnel.h"
#include "render_helpers.h"

namespace {

const int SCREEN_W = 336;
const int SCREEN_H = 256;
const Uint32 UNTOUCHED = 0x5A3C1E;

// A texel that differs from its neighbours in every channel.
Uint32 pattern(int u, int v)
{
    return static_cast<Uint32>(((u * 7 + v * 3) & 0xFF) << 16 | ((u * 13 + v * 29 + 5) & 0xFF) << 8 |
                               ((u ^ (v * 5)) & 0xFF));
}

class Tunnel : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = Game();
        game.tunnelMap = map;
        game.tunnelShade = shade;
        game.screen = makeSurface(SCREEN_W, SCREEN_H);
        // Wider than the 256 columns used, so its stride is its own.
        game.texture = makeSurface(300, 260);
        forgetTunnelTexture();
        ASSERT_NE(game.screen, nullptr);
        ASSERT_NE(game.texture, nullptr);
        paintTexture(0, 0);
    }
    void TearDown() override
    {
        SDL_FreeSurface(game.screen);
        SDL_FreeSurface(game.texture);
        game = Game();
    }

    // Texel (u, v) shows pattern(u - du, v - dv): the texture moved by du, dv.
    void paintTexture(int du, int dv)
    {
        for (int v = 0; v < game.texture->h; ++v)
            for (int u = 0; u < game.texture->w; ++u)
                pixelAt(game.texture, u, v) = pattern((u - du) & 0xFF, (v - dv) & 0xFF);
        // Changed in place: the tunnel would not notice.
        forgetTunnelTexture();
    }

    std::vector<Uint32> draw(int time, int offsetX, int offsetY, Uint32 under = UNTOUCHED)
    {
        SDL_FillRect(game.screen, nullptr, under);
        drawTunnel(time, offsetX, offsetY);
        std::vector<Uint32> all;
        for (int y = 0; y < SCREEN_H; ++y)
            for (int x = 0; x < SCREEN_W; ++x)
                all.push_back(pixelAt(game.screen, x, y));
        return all;
    }

    Uint16* map = sharedTunnelTables().map;
    Uint32* shade = sharedTunnelTables().shade;
};

} // namespace

TEST_F(Tunnel, AngleDepthAndShadeAtKnownPixels)
{
    // clang-format off
    struct Case {
        int x, y;
        int angle, depth;
        Uint32 shade;
    } cases[] = {
        {320, 240, 128, 0, 0x010101},   // the vanishing point
        {0, 0, 37, 40, 0xFFFFFF},       // the corner, 400 away
        {320, 0, 255, 68, 0xF0F0F0},    // straight above, 240 away
        {319, 240, 64, 0, 0x010101},    // left
        {321, 240, 191, 0, 0x010101},   // right
        {320, 241, 128, 0, 0x010101},   // below
        {320, 239, 255, 0, 0x010101},   // above
        {323, 240, 191, 85, 0x030303},  // 16384 / 3 wraps to 85
        {320, 305, 128, 252, 0x414141}, // 65 away
        {320 + 255, 240, 191, 64, 0xFFFFFF},
        {320 + 256, 240, 191, 64, 0xFFFFFF},
    };
    // clang-format on
    for (const Case& c : cases) {
        const int index = 640 * c.y + c.x;
        EXPECT_EQ(game.tunnelMap[index], c.angle + 256 * c.depth) << c.x << "," << c.y;
        EXPECT_EQ(game.tunnelShade[index], c.shade) << c.x << "," << c.y;
    }
    // Every power of two up to 64 wraps to depth 0.
    for (int d = 1; d <= 64; d *= 2)
        EXPECT_EQ(game.tunnelMap[640 * 240 + 320 - d] >> 8, 0) << d;
}

TEST_F(Tunnel, FillsExactlyTheFrameWithShadedTexels)
{
    std::vector<Uint32> first = draw(12345, 17, 200, 0x000000);
    std::vector<Uint32> second = draw(12345, 17, 200, 0xFFFFFF);
    // Nothing of the screen beneath is read, and nothing past the frame written.
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const Uint32 a = first[y * SCREEN_W + x], b = second[y * SCREEN_W + x];
            if (x < 320 && y < 240)
                ASSERT_EQ(a, b) << x << "," << y;
            else
                ASSERT_TRUE(a == 0 && b == 0xFFFFFF) << x << "," << y;
        }
    }
    // Far from the vanishing point the shade is white; with the turn and the
    // stream both at zero the texel is the table's own (angle, depth).
    draw(0, 0, 0);
    const Uint16 e = game.tunnelMap[0];
    EXPECT_EQ(pixelAt(game.screen, 0, 0), blendMultiply(pattern(e & 0xFF, e >> 8), 0xFFFFFF));
}

TEST_F(Tunnel, VanishingPointIsBlack)
{
    SDL_FillRect(game.texture, nullptr, 0xFFFFFF);
    forgetTunnelTexture();
    draw(0, 160, 120);
    EXPECT_EQ(pixelAt(game.screen, 160, 120), 0u);
    EXPECT_NE(pixelAt(game.screen, 0, 0), 0u);
}

TEST_F(Tunnel, OffsetsOutsideTheTablesAreClamped)
{
    struct Case {
        int x, y, sameX, sameY;
    } cases[] = {
        {-5, 120, 0, 120},
        {999, 120, 320, 120},
        {160, -5, 160, 0},
        {160, 999, 160, 240},
        {-2147483647 - 1, 2147483647, 0, 240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(draw(777, c.x, c.y), draw(777, c.sameX, c.sameY)) << c.x << "," << c.y;
}

TEST_F(Tunnel, TurnAndStreamFollowTime)
{
    const std::vector<Uint32> atZero = draw(0, 100, 60);
    // The picture repeats every 8192 ms.
    for (int t : {0, 1, 31, 5000, 100000})
        EXPECT_EQ(draw(t, 100, 60), draw(t + 8192, 100, 60)) << t;
    // Times divide toward zero: -1 ... -15 are time 0.
    for (int t : {-1, -8, -15})
        EXPECT_EQ(draw(t, 100, 60), atZero) << t;
    EXPECT_NE(draw(16, 100, 60), atZero);

    // clang-format off
    struct Case {
        int time, du, dv;
    } cases[] = {
        {16, 0, 1},   // one depth step
        {32, 1, 2},   // one angle step and two depth steps
        {-16, 0, -1}, // depth one step back, angle as at 0
        {-32, -1, -2},
        {4096, 128, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Time moving the lookup by (du, dv) is the texture moved back by them.
        const std::vector<Uint32> timed = draw(c.time, 100, 60);
        paintTexture(-c.du, -c.dv);
        EXPECT_EQ(timed, draw(0, 100, 60)) << c.time;
        paintTexture(0, 0);
    }
}

namespace {

// The handset's path keeps the texture between frames: a texture replaced
// by another surface, its pixels moved or its rows laid out anew is noticed
// without forgetTunnelTexture, and drawn as a fresh start would draw it.
TEST_F(Tunnel, PortablePathNoticesAReplacedTexture)
{
    usePortableTunnel(true);
    const int time = 777;
    draw(time, 100, 60);
    // Another surface with other texels.
    SDL_Surface* other = makeSurface(300, 260);
    ASSERT_NE(other, nullptr);
    for (int v = 0; v < other->h; ++v)
        for (int u = 0; u < other->w; ++u)
            pixelAt(other, u, v) = pattern((u + 77) & 0xFF, (v * 3) & 0xFF);
    SDL_Surface* first = game.texture;
    game.texture = other;
    const std::vector<Uint32> replaced = draw(time, 100, 60);
    forgetTunnelTexture();
    EXPECT_EQ(replaced, draw(time, 100, 60)) << "a new surface";

    // The same surface, its pixels moved to a copy with other texels.
    std::vector<Uint32> moved(static_cast<size_t>(other->pitch / 4 * other->h));
    for (int v = 0; v < other->h; ++v)
        for (int u = 0; u < other->w; ++u)
            moved[static_cast<size_t>(v * (other->pitch / 4) + u)] = pattern(u & 0xFF, (v + 9) & 0xFF);
    void* own = other->pixels;
    other->pixels = moved.data();
    const std::vector<Uint32> movedDraw = draw(time, 100, 60);
    forgetTunnelTexture();
    EXPECT_EQ(movedDraw, draw(time, 100, 60)) << "pixels moved";

    // The same pixels read with another pitch: every row starts elsewhere.
    const Uint16 pitch = other->pitch;
    other->pitch = static_cast<Uint16>(pitch - 4 * 20);
    const std::vector<Uint32> pitched = draw(time, 100, 60);
    forgetTunnelTexture();
    EXPECT_EQ(pitched, draw(time, 100, 60)) << "another pitch";

    // Another surface over the same pixels, repainted (as when a freed
    // texture's memory comes back for the next one).
    other->pitch = pitch;
    other->pixels = own;
    draw(time, 100, 60);
    for (int v = 0; v < other->h; ++v)
        for (int u = 0; u < other->w; ++u)
            pixelAt(other, u, v) = pattern((u * 5) & 0xFF, (v + 100) & 0xFF);
    SDL_Surface* over = SDL_CreateRGBSurfaceFrom(own, other->w, other->h, 32, pitch, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(over, nullptr);
    game.texture = over;
    const std::vector<Uint32> overDraw = draw(time, 100, 60);
    forgetTunnelTexture();
    EXPECT_EQ(overDraw, draw(time, 100, 60)) << "another surface over the same pixels";
    SDL_FreeSurface(over);
    game.texture = first;
    SDL_FreeSurface(other);
    usePortableTunnel(false);
}

} // namespace
