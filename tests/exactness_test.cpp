// The renderer's fast paths against straightforward pixel-by-pixel versions
// of the same rules: a speed-up that changes one pixel is a bug. Every
// surface here has a stride of its own (not its width, not 320) and room
// past the 320x240 frame, so that a fast path that assumes a stride or
// writes past the frame shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/cells.h"
#include "game/clock.h"
#include "game/game.h"
#include "play/frame.h"
#include "random_boards.h"
#include "render/font.h"
#include "render/opening.h"
#include "render/pixels.h"
#include "render/tunnel.h"
#include "render_helpers.h"

namespace {

// Texel (u, v) differs from its neighbours in every channel; the top byte
// is set too, which no drawn pixel may carry.
Uint32 texel(int u, int v)
{
    return static_cast<Uint32>(((u * 7 + v * 3) & 0xFF) << 16 | ((u * 13 + v * 29 + 5) & 0xFF) << 8 |
                               ((u ^ (v * 5)) & 0xFF)) |
        (static_cast<Uint32>(u + v) & 0xFF) << 24;
}

// A texture of distinct texels and a tile sheet of distinct pixels, put in
// the record for the frames drawn while it lives.
struct BoardArt {
    Image texture{256, 256, 1024};
    Image sheet{32, 320, 136};
    BoardArt()
    {
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u)
                texture.at(u, v) = texel(u, v);
        game.texture = texture.surface;
        forgetTunnelTexture();
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 32; ++x)
                sheet.at(x, y) = static_cast<Uint32>(y * 32 + x) * 2246822519u;
        game.tileSheet = sheet.surface;
    }
};

// The tables as one square root and one arc tangent per entry give them.
void directEntry(int x, int y, Uint16* map, Uint32* shade)
{
    const int dx = x - 320;
    const int dy = y - 240;
    int d = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    if (d < 1)
        d = 1;
    const Uint32 grey = d > 255 ? 255u : static_cast<Uint32>(d);
    const int depth = (16384 / d) & 0xFF;
    const double a = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
    const int angle = static_cast<int>((a / 3.1415927410125732 + 1.0) * 128.0);
    *map = static_cast<Uint16>(angle + 256 * depth);
    *shade = grey * 0x010101u;
}

class TunnelTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = Game();
        game.tunnelMap = map;
        game.tunnelShade = shade;
    }
    void TearDown() override { game = Game(); }

    Uint16* map = sharedTunnelTables().map;
    Uint32* shade = sharedTunnelTables().shade;
};

} // namespace

TEST_F(TunnelTables, EveryEntryIsTheDirectComputation)
{
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            Uint16 m;
            Uint32 s;
            directEntry(x, y, &m, &s);
            const int index = 640 * y + x;
            if (map[index] != m || shade[index] != s) {
                if (++wrong <= 10)
                    ADD_FAILURE() << "entry " << x << "," << y << ": map " << map[index] << " want " << m << ", shade "
                                  << shade[index] << " want " << s;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(TunnelTables, TunnelIsThePerPixelMultiplyOfItsLookups)
{
    // A texture of exactly 256x256 (rows 1024 bytes apart) and ones whose
    // rows lie further apart; screens with strides of their own.
    struct Layout {
        int textureW, textureH, texturePitch, screenW, screenH, screenPitch;
    } layouts[] = {
        {256, 256, 1024, 320, 240, 1280},
        {300, 260, 1204, 333, 241, 1340},
        {256, 256, 1028, 321, 250, 1288},
    };
    // Jumps and single steps of the turn, forward and back and across its
    // wrap, for the texture the portable path keeps between frames.
    const int times[] = {0,    1,    15,   16,   31,    32,      12345,   8191,    8192,         99999, -1,   -15,
                         -16,  -17,  -32,  -33,  -4097, -123457, INT_MAX, INT_MIN, INT_MIN + 15, 3200,  3232, 3264,
                         3232, 3200, 8160, 8192, 8160,  8224,    0,       4096,    8224,         8160,  8192, 8224};
    struct Offset {
        int x, y;
    } offsets[] = {{160, 120}, {0, 0},    {320, 240}, {1, 239},           {319, 1}, {-1, -1},
                   {321, 241}, {-5, 999}, {999, -5},  {INT_MIN, INT_MAX}, {77, 33}};
    Random random(7);
    for (TunnelRow row : {shadeTunnelRow, shadeTunnelRowPortable})
        for (const Layout& layout : layouts) {
            usePortableTunnel(row == shadeTunnelRowPortable);
            Image texture(layout.textureW, layout.textureH, layout.texturePitch);
            Image screen(layout.screenW, layout.screenH, layout.screenPitch);
            ASSERT_NE(texture.surface, nullptr);
            ASSERT_NE(screen.surface, nullptr);
            for (int v = 0; v < layout.textureH; ++v)
                for (int u = 0; u < layout.textureW; ++u)
                    texture.at(u, v) = texel(u, v);
            game.texture = texture.surface;
            forgetTunnelTexture();
            game.screen = screen.surface;
            int cases = 0;
            for (int time : times) {
                for (const Offset& offset : offsets) {
                    // Most combinations of time and offset, not all, to keep it quick.
                    if (random.below(3) == 0 && !(time == 0 && offset.x == 160))
                        continue;
                    ++cases;
                    std::fill(screen.memory.begin(), screen.memory.end(), UNTOUCHED);
                    drawTunnel(time, offset.x, offset.y);
                    const int ox = offset.x < 0 ? 0 : offset.x > 320 ? 320 : offset.x;
                    const int oy = offset.y < 0 ? 0 : offset.y > 240 ? 240 : offset.y;
                    int wrong = 0;
                    for (int y = 0; y < layout.screenH; ++y) {
                        for (int x = 0; x < layout.screenW; ++x) {
                            Uint32 want = UNTOUCHED;
                            if (x < 320 && y < 240) {
                                const int index = 640 * (oy + y) + ox + x;
                                const unsigned e = map[index];
                                const unsigned u = (e + static_cast<unsigned>(time / 32)) & 0xFF;
                                const unsigned v = ((e >> 8) + static_cast<unsigned>(time / 16)) & 0xFF;
                                want =
                                    blendMultiply(texture.at(static_cast<int>(u), static_cast<int>(v)), shade[index]);
                            }
                            if (screen.at(x, y) != want && ++wrong <= 5)
                                ADD_FAILURE() << (row == shadeTunnelRowPortable ? "portable, " : "") << "time " << time
                                              << ", offsets " << offset.x << "," << offset.y << ", texture pitch "
                                              << layout.texturePitch << ": pixel " << x << "," << y << " is "
                                              << std::hex << screen.at(x, y) << ", want " << want;
                        }
                    }
                    ASSERT_EQ(wrong, 0);
                }
            }
            EXPECT_GT(cases, 100);
        }
    usePortableTunnel(false);
}

// Both row routines, the one drawTunnel uses and the portable one, against
// the per-pixel multiply, for every grey and texel channel value, at any
// start and length of row (the fast one works eight pixels at a time).
TEST(TunnelRows, EachRowRoutineIsThePerPixelMultiply)
{
    Random random(19);
    std::vector<Uint32> block(65536);
    for (Uint32& t : block)
        t = random.next();
    // Every texel channel value meets every grey.
    for (int i = 0; i < 256; ++i)
        block[static_cast<size_t>(i)] = static_cast<Uint32>(i) * 0x010101u | static_cast<Uint32>(255 - i) << 24;
    std::vector<Uint16> map(640);
    std::vector<Uint32> shade(640);
    std::vector<Uint32> out(650);
    void (*const rows[])(Uint32*, const Uint16*, const Uint32*, const Uint32*, int) = {shadeTunnelRow,
                                                                                       shadeTunnelRowPortable};
    for (int grey = 0; grey < 256; ++grey) {
        for (int x = 0; x < 640; ++x) {
            map[static_cast<size_t>(x)] = static_cast<Uint16>(x < 256 ? x : random.next());
            shade[static_cast<size_t>(x)] = (x < 256 ? static_cast<Uint32>(grey) : random.next() & 0xFF) * 0x010101u;
        }
        for (int pass = 0; pass < 4; ++pass) {
            const auto row = rows[pass % 2];
            const int start = random.below(9);
            const int count = pass < 2 ? 256 + random.below(300) : random.below(17);
            std::fill(out.begin(), out.end(), UNTOUCHED);
            row(out.data() + 1, map.data() + start, shade.data() + start, block.data(), count);
            ASSERT_EQ(out[0], UNTOUCHED);
            for (int x = 0; x < count; ++x)
                ASSERT_EQ(
                    out[static_cast<size_t>(x) + 1],
                    blendMultiply(block[map[static_cast<size_t>(start + x)]], shade[static_cast<size_t>(start + x)]))
                    << "grey " << grey << ", pixel " << x
                    << (row == shadeTunnelRow ? " (fast row)" : " (portable row)");
            ASSERT_EQ(out[static_cast<size_t>(count) + 1], UNTOUCHED);
        }
        // The row that reads the texture itself moves each entry's two bytes
        // on, each modulo 256, and reads the texel there.
        for (int pass = 0; pass < 3; ++pass) {
            const unsigned move = pass == 0 ? 0xFFFFu : random.next() & 0xFFFFu;
            const int start = random.below(9);
            const int count = pass < 2 ? 256 + random.below(300) : random.below(17);
            std::fill(out.begin(), out.end(), UNTOUCHED);
            shadeTunnelRowMoved(out.data() + 1, map.data() + start, shade.data() + start, block.data(), count, move);
            ASSERT_EQ(out[0], UNTOUCHED);
            for (int x = 0; x < count; ++x) {
                const unsigned e = map[static_cast<size_t>(start + x)];
                const unsigned u = ((e & 0xFF) + (move & 0xFF)) & 0xFF;
                const unsigned v = ((e >> 8) + (move >> 8)) & 0xFF;
                ASSERT_EQ(out[static_cast<size_t>(x) + 1],
                          blendMultiply(block[256 * v + u], shade[static_cast<size_t>(start + x)]))
                    << "grey " << grey << ", pixel " << x << ", move " << std::hex << move << " (moved row)";
            }
            ASSERT_EQ(out[static_cast<size_t>(count) + 1], UNTOUCHED);
        }
    }
}

// The texture moved on by the time, as drawTunnel shows it, from a texture
// whose rows lie further apart than 256 pixels.
TEST(TunnelRows, ShiftedTextureIsTheTextureMovedByTheTime)
{
    Image texture(260, 258, 1100);
    ASSERT_NE(texture.surface, nullptr);
    for (int v = 0; v < 258; ++v)
        for (int u = 0; u < 260; ++u)
            texture.at(u, v) = texel(u, v);
    game = Game();
    game.texture = texture.surface;
    forgetTunnelTexture();
    std::vector<Uint32> block(65536 + 1, UNTOUCHED);
    for (int time : {0, 31, 32, 4096, 8191, 123456, -1, -16, -33, -8192, INT_MAX, INT_MIN}) {
        shiftTunnelTexture(block.data(), time);
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u)
                ASSERT_EQ(block[static_cast<size_t>(256 * v + u)],
                          texel(static_cast<int>((static_cast<unsigned>(u) + static_cast<unsigned>(time / 32)) & 0xFF),
                                static_cast<int>((static_cast<unsigned>(v) + static_cast<unsigned>(time / 16)) & 0xFF)))
                    << time << ": " << u << "," << v;
        ASSERT_EQ(block[65536], UNTOUCHED);
    }
    game = Game();
}

namespace {

// ------------------------------------------------------------ primitives

Uint32 channelRule(Uint32 a, Uint32 b, int (*rule)(int, int))
{
    Uint32 out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<Uint32>(rule(static_cast<int>((a >> shift) & 0xFF), static_cast<int>((b >> shift) & 0xFF)))
            << shift;
    return out;
}
int averageRule(int a, int b)
{
    return (a + b) / 2;
}
int multiplyRule(int a, int b)
{
    return a * b / 256;
}
int addRule(int a, int b)
{
    return a + b > 255 ? 255 : a + b;
}

bool inFrame(long long x, long long y)
{
    return x >= 0 && x < 320 && y >= 0 && y < 240;
}

// The disc row by row as the rule gives it, one pixel at a time.
void referenceCircle(Image& screen, int cx, int cy, int r, Uint32 color)
{
    for (long long i = 0; i < 2LL * r; ++i) {
        const long long y = static_cast<long long>(cy) - r + i;
        if (y < 0 || y > 239)
            continue;
        const long long rest = r - i;
        const long long h = static_cast<long long>(std::sqrt(static_cast<double>(1LL * r * r - rest * rest)));
        long long left = cx - h;
        long long width = 2 * h;
        if (left < 0) {
            width = 2 * h + left;
            left = 0;
        }
        if (left + width >= 320)
            width = 320 - left;
        for (long long k = 0; k < width; ++k)
            screen.at(static_cast<int>(left + k), static_cast<int>(y)) = color;
    }
}

// The tile one pixel at a time, kept to the frame.
void referenceTile(Image& screen, SDL_Surface* sheet, int x, int y, int index)
{
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            const long long sx = static_cast<long long>(x) + j;
            const long long sy = static_cast<long long>(y) + i;
            if (inFrame(sx, sy))
                screen.at(static_cast<int>(sx), static_cast<int>(sy)) =
                    static_cast<Uint32*>(sheet->pixels)[(32 * index + i) * (sheet->pitch / 4) + j];
        }
    }
}

// One glyph one pixel at a time; what lies outside the frame is left out,
// as the game's text routines do.
void referenceGlyph(Image& screen, int x, int y, int ch, int mode)
{
    if (ch <= 32)
        return;
    const int k = ch - 33;
    SDL_Surface* font = game.font;
    const int w = font->w;
    for (int r = 0; r < w; ++r) {
        for (int j = 0; j < game.glyphWidth[k]; ++j) {
            const Uint32 g =
                static_cast<Uint32*>(font->pixels)[(k * w + r) * (font->pitch / 4) + game.glyphLeft[k] + j];
            if (g == 0 || !inFrame(static_cast<long long>(x) + j, static_cast<long long>(y) + r))
                continue;
            Uint32& s = screen.at(x + j, y + r);
            switch (mode) {
            case 0: s = channelRule(g, s, averageRule); break;
            case 1: s = channelRule(g, s, addRule); break;
            case -1: s = channelRule(g ^ 0xFFFFFF, s, multiplyRule); break;
            default: s = g; break;
            }
        }
    }
}

void referenceText(Image& screen, int x, int y, const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        referenceGlyph(screen, x + 1, y + 1, *p, -1);
        referenceGlyph(screen, x, y, *p, 0);
        if (*p == 32)
            x += game.font->w / 2;
        else if (*p > 32)
            x += game.glyphWidth[*p - 33];
    }
}

// Two screens of the same odd stride: one for the routine under test, one
// for the reference, both starting from the same noisy picture.
class Primitives : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = Game();
        fast = new Image(341, 251, 1380);
        slow = new Image(341, 251, 1380);
        ASSERT_NE(fast->surface, nullptr);
        ASSERT_NE(slow->surface, nullptr);
        game.screen = fast->surface;
        noise(1);
    }
    void TearDown() override
    {
        game = Game();
        delete fast;
        delete slow;
    }

    void noise(Uint32 seed)
    {
        Random random(seed);
        for (size_t i = 0; i < fast->memory.size(); ++i)
            fast->memory[i] = slow->memory[i] = random.next() & 0xFFFFFF;
    }

    void expectSame(const std::string& what)
    {
        int wrong = 0;
        for (int y = 0; y < fast->surface->h; ++y)
            for (int x = 0; x < fast->surface->w; ++x)
                if (fast->at(x, y) != slow->at(x, y) && ++wrong <= 5)
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << fast->at(x, y)
                                  << ", want " << slow->at(x, y);
        ASSERT_EQ(wrong, 0) << what;
    }

    Image* fast = nullptr;
    Image* slow = nullptr;
};

} // namespace

TEST_F(Primitives, BlendsFollowTheChannelRules)
{
    Random random(3);
    for (int i = 0; i < 200000; ++i) {
        const Uint32 a = random.next();
        const Uint32 b = random.next();
        ASSERT_EQ(blendAverage(a, b), channelRule(a, b, averageRule)) << std::hex << a << " " << b;
        ASSERT_EQ(blendMultiply(a, b), channelRule(a, b, multiplyRule)) << std::hex << a << " " << b;
        ASSERT_EQ(blendAddSaturate(a, b), channelRule(a, b, addRule)) << std::hex << a << " " << b;
    }
}

TEST_F(Primitives, DiscsMatchTheRowRule)
{
    const int radii[] = {-3, 0, 1, 2, 3, 5, 8, 12, 13, 40, 119, 120, 121, 200, 212, 1000};
    const int places[] = {-1500, -300, -41, -13, -12, -1,  0,   1,   7,   119, 120,
                          160,   238,  239, 240, 251, 318, 319, 320, 331, 332, 600};
    Random random(5);
    int drawn = 0;
    for (int r : radii) {
        for (int cx : places) {
            const int cy = places[random.below(sizeof places / sizeof places[0])];
            const Uint32 color = random.next();
            fillCircle(cx, cy, r, color);
            referenceCircle(*slow, cx, cy, r, color);
            ++drawn;
        }
        expectSame("radius " + std::to_string(r));
    }
    EXPECT_GT(drawn, 300);
}

TEST_F(Primitives, TilesMatchThePixelRule)
{
    // A sheet with rows further apart than its 40 columns, every tile
    // pixel its own colour.
    Image sheet(40, 320, 172);
    ASSERT_NE(sheet.surface, nullptr);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 40; ++x)
            sheet.at(x, y) = static_cast<Uint32>(y * 40 + x) * 2654435761u;
    game.tileSheet = sheet.surface;
    const int places[] = {INT_MIN, -1000, -33, -32, -31, -17, -1,  0,   1,   15,  100,  207,          208,    209,
                          238,     239,   240, 287, 288, 289, 318, 319, 320, 321, 5000, INT_MAX - 31, INT_MAX};
    Random random(11);
    for (int x : places) {
        for (int y : places) {
            const int index = random.below(10);
            drawTile(x, y, index);
            referenceTile(*slow, sheet.surface, x, y, index);
        }
        expectSame("column " + std::to_string(x));
    }
}

TEST_F(Primitives, TextMatchesThePixelRule)
{
    // A font strip of 16-pixel cells whose rows lie 80 bytes apart, with grey
    // ink and ink of every colour, holes, one-column glyphs and empty cells.
    const int w = 16;
    const int cells = 94;
    Image font(w, w * cells, 80);
    ASSERT_NE(font.surface, nullptr);
    Random random(13);
    for (int k = 0; k < cells; ++k) {
        const int left = random.below(6);
        const int right = k % 17 == 3 ? left : left + random.below(10);
        for (int r = 0; r < w; ++r)
            for (int c = 0; c < w; ++c)
                font.at(c, k * w + r) = (k % 23 != 7 && c >= left && c <= right && random.below(3) != 0)
                    ? (k % 2 ? (random.next() & 0xFFFFFF) | 0x010000
                             : static_cast<Uint32>(1 + random.below(255)) * 0x010101u)
                    : 0;
    }
    game.font = font.surface;
    measureGlyphs();

    const char* texts[] = {
        "'Grand tour', time limit:60s",
        "Score:1234567",
        "Time:0",
        "Level finished!",
        "Time:23.45s Bonus:900",
        "Coins:66%",
        "Hit Start for next level!",
        "  !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
        "\x01\x1f\x7f\x80\xff ab",
    };
    struct Place {
        int x, y;
    } places[] = {{5, 5}, {5, 22},  {5, 39},    {160, 120}, {160, 140}, {100, 200},
                  {0, 0}, {-7, -9}, {300, 230}, {-40, 100}, {310, 10}};
    for (const char* text : texts) {
        for (const Place& place : places) {
            drawText(place.x, place.y, text);
            referenceText(*slow, place.x, place.y, text);
        }
        expectSame(text);
    }
    // Each mode on its own, over a picture that the text has already mixed.
    for (int mode : {0, 1, -1, 2, -2}) {
        for (int ch = 30; ch < 130; ++ch) {
            const int x = random.below(360) - 20;
            const int y = random.below(270) - 20;
            drawGlyph(x, y, ch, mode);
            referenceGlyph(*slow, x, y, ch, mode);
        }
        expectSame("mode " + std::to_string(mode));
    }
}

namespace {

// ------------------------------------------------------------ whole frame

int frameNow = 0;
Uint32 frameTicks()
{
    return static_cast<Uint32>(frameNow);
}

} // namespace

// The board loop visits only the rows and columns in sight and lets the tile
// routine clip them; whatever it skips, the frame must be the tunnel with
// every cell and coin drawn over it pixel by pixel, at any camera,
// fractional and negative too.
TEST_F(Primitives, BoardAndCoinsMatchEveryCellDrawnOneByOne)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(320, 240, 32, 0), nullptr) << SDL_GetError();
    game.screen = fast->surface;

    buildTunnelTables();
    BoardArt art;
    // A font without ink: the status lines draw nothing.
    Image font(8, 8 * 94, 32);
    std::fill(font.memory.begin(), font.memory.end(), 0);
    game.font = font.surface;
    measureGlyphs();
    char title[] = "Board";
    game.levelName = title;
    game.ballDots = new float[30]();
    game.ballX = -5000;
    game.ballY = -5000;

    const int width = 23;
    const int height = 19;
    const int codes[] = {0, 1, 2, 3, 5, 10, 11, 12, 13, 24, 25, 26, 4, 99, 255};
    std::vector<unsigned char> tiles(width * height);
    Random random(17);
    for (unsigned char& cell : tiles)
        cell = static_cast<unsigned char>(codes[random.below(sizeof codes / sizeof codes[0])]);
    game.tiles = tiles.data();
    game.levelWidth = width;
    game.levelHeight = height;
    std::vector<Coin> coins;
    for (int i = 0; i < 30; ++i)
        coins.push_back({static_cast<float>(random.below(width * 32)), static_cast<float>(random.below(height * 32)),
                         0xFFFF00, 8, i % 5 == 0});
    game.coins = coins.data();
    game.coinCount = static_cast<int>(coins.size());

    Uint32 (*gameTicks)() = tickSource;
    tickSource = frameTicks;
    // Among them the edges of sight: a column or row one pixel in (column 9
    // at x 319, row 6 at y 239; the last column at x -31) and one just out.
    const float cameras[][2] = {{0, 0},         {-0.5f, -0.5f},   {-31.5f, -32.0f},   {-31.99f, 0.99f},
                                {160, 120},     {-400.25f, -300}, {-416.7f, -368.2f}, {-735.5f, -607.75f},
                                {300.5f, 220},  {-1000, 500},     {320.0f, 240.0f},   {-12.3f, -200.9f},
                                {31.0f, 47.0f}, {32.0f, 48.0f},   {-736.0f, -608.0f}, {-100000.0f, 100000.0f}};
    for (const auto& camera : cameras) {
        frameNow = 4321 + random.below(100000);
        game.cameraX = camera[0];
        game.cameraY = camera[1];
        game.phase = PHASE_GO;
        game.nextPhase = PHASE_GO;
        game.phaseStartTime = frameNow;
        drawFrame();

        // The same frame from its pieces: the tunnel (itself checked above),
        // then every cell and coin in order.
        SDL_Surface* keep = game.screen;
        game.screen = slow->surface;
        float x = (160.0f - game.cameraX) * 320.0f / static_cast<float>(width * 32);
        float y = (120.0f - game.cameraY) * 240.0f / static_cast<float>(height * 32);
        drawTunnel(frameNow, static_cast<int>(x), static_cast<int>(y));
        game.screen = keep;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const int image = cellKind(tiles[row * width + column]).image;
                if (image >= 0)
                    referenceTile(*slow, art.sheet.surface,
                                  static_cast<int>(static_cast<float>(column * 32) + game.cameraX),
                                  static_cast<int>(static_cast<float>(row * 32) + game.cameraY), image);
            }
        for (const Coin& coin : coins) {
            if (coin.taken)
                continue;
            referenceCircle(*slow, static_cast<int>((coin.x + 2.0f) + game.cameraX),
                            static_cast<int>((coin.y + 2.0f) + game.cameraY), coin.radius, 0);
            referenceCircle(*slow, static_cast<int>(coin.x + game.cameraX), static_cast<int>(coin.y + game.cameraY),
                            coin.radius, coin.color);
        }
        expectSame("camera " + std::to_string(camera[0]) + "," + std::to_string(camera[1]));
    }

    delete[] game.tunnelMap;
    delete[] game.tunnelShade;
    delete[] game.ballDots;
    tickSource = gameTicks;
    game = Game();
    SDL_Quit();
}

namespace {

// The game state one frame changes (the dots turn, the phase is requested),
// kept so that the same frame can be drawn twice.
struct FrameState {
    Game record;
    float dots[30];
    void keep()
    {
        record = game;
        std::memcpy(dots, game.ballDots, sizeof dots);
    }
    void restore()
    {
        game = record;
        std::memcpy(game.ballDots, dots, sizeof dots);
    }
};

} // namespace

// Whole frames in every phase, on random boards and cameras, with each
// tunnel row: the frame that draws the tunnel only in the opening, over a
// screen of noise, is the frame drawn over the whole tunnel. So every pixel
// it leaves out is painted by the board, whatever lies under it.
TEST_F(Primitives, FramesDrawTheTunnelOnlyWhereTheBoardLeavesIt)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(320, 240, 32, 0), nullptr) << SDL_GetError();

    game.tunnelMap = sharedTunnelTables().map;
    game.tunnelShade = sharedTunnelTables().shade;
    BoardArt art;
    // Grey ink with holes, so that the text blends with what lies under it.
    Image font(8, 8 * 94, 40);
    Random random(29);
    for (int y = 0; y < 8 * 94; ++y)
        for (int x = 0; x < 8; ++x)
            font.at(x, y) = x < 6 && random.below(3) ? static_cast<Uint32>(1 + random.below(255)) * 0x010101u : 0;
    game.font = font.surface;
    measureGlyphs();
    char title[] = "Opening";
    game.levelName = title;
    game.timeLimit = 60;
    game.ballDots = new float[30];
    for (int i = 0; i < 30; ++i)
        game.ballDots[i] = static_cast<float>(random.below(2001) - 1000) / 1000.0f;

    Uint32 (*gameTicks)() = tickSource;
    tickSource = frameTicks;
    const Phase phases[] = {PHASE_GET_READY, PHASE_GO, PHASE_PLAYING, PHASE_FALLING, PHASE_FINISHED};
    const TunnelRow rows[] = {shadeTunnelRow, shadeTunnelRowPortable};
    int frames = 0;
    for (int round = 0; round < 60; ++round) {
        const int width = 1 + random.below(round % 4 == 0 ? 5 : 28);
        const int height = 1 + random.below(round % 4 == 0 ? 5 : 22);
        std::vector<unsigned char> tiles = randomBoard(random, width, height, random.below(4) * 25);
        game.tiles = tiles.data();
        game.levelWidth = width;
        game.levelHeight = height;
        std::vector<Coin> coins;
        for (int i = 0; i < 6; ++i)
            coins.push_back({static_cast<float>(random.below(width * 32)),
                             static_cast<float>(random.below(height * 32)), 0xFFFF00, 8, i % 3 == 0});
        game.coins = coins.data();
        game.coinCount = static_cast<int>(coins.size());
        game.coinsTaken = random.below(3);
        randomCamera(random, width, height);
        game.ballX = static_cast<float>(random.below(width * 32)) + 0.5f;
        game.ballY = static_cast<float>(random.below(height * 32)) + 0.25f;
        game.driveX = static_cast<float>(random.below(21) - 10) / 10.0f;
        game.driveY = static_cast<float>(random.below(21) - 10) / 10.0f;
        game.score = random.below(5000);
        frameNow = 10000 + random.below(100000);
        game.phase = game.nextPhase = phases[round % 5];
        game.phaseStartTime = frameNow - random.below(3000);
        // No physics step is due, so a playing frame keeps its camera.
        game.simClock = frameNow;
        game.levelStartTime = frameNow - random.below(70000);
        for (const TunnelRow row : rows) {
            usePortableTunnel(row == shadeTunnelRowPortable);
            game.rollDistance = static_cast<float>(random.below(30));
            FrameState state;
            state.keep();
            noise(static_cast<Uint32>(round + 100));

            game.screen = fast->surface;
            drawFrame();
            state.restore();
            // The frame as it was drawn over the whole tunnel.
            game.screen = slow->surface;
            float x = (160.0f - game.cameraX) * 320.0f / static_cast<float>(width * 32);
            float y = (120.0f - game.cameraY) * 240.0f / static_cast<float>(height * 32);
            drawTunnel(frameNow, static_cast<int>(x), static_cast<int>(y));
            drawFrame();
            game.screen = fast->surface;
            expectSame("phase " + std::to_string(game.phase) + ", " + std::to_string(width) + "x" +
                       std::to_string(height) + " board, camera " + std::to_string(game.cameraX) + "," +
                       std::to_string(game.cameraY) + (row == shadeTunnelRow ? "" : ", portable row"));
            state.restore();
            ++frames;
        }
    }
    EXPECT_EQ(frames, 120);

    usePortableTunnel(false);
    delete[] game.ballDots;
    tickSource = gameTicks;
    game = Game();
    SDL_Quit();
}
