// makeart OUTDIR: draws the game's three images, texture17.bmp (tunnel),
// tiles2.bmp (board tiles) and font.bmp (text), and the window's icon
// icon.bmp, and writes them into OUTDIR.
// makeart --icons OUTDIR: writes the icon for the desktop's menus as
// OUTDIR/NxN/apps/rollaway.png at 16, 32, 48, 64, 128 and 256 pixels.
// makeart --web-icons OUTDIR: writes the browser page's icons icon-192.png,
// icon-512.png and icon-maskable.png (512, the art inside the middle circle
// that a launcher's mask keeps, on the page's colour) into OUTDIR.
//
// Every pixel is computed here from integer hashes and a few shapes, so the
// same program gives the same bytes on every machine: no C library random
// numbers, no libm trigonometry, and floating point only in plain IEEE
// arithmetic (+ - * / sqrt), which rounds the same everywhere.
#include "SDL.h"
#include "game/cells.h"
#include "game/game.h"
#include "level/deflate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

struct Image {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;
    Image(int width, int height) : w(width), h(height), px(size_t(width) * height, 0) {}
    uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
};

int clampByte(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

uint32_t rgb(int r, int g, int b)
{
    return uint32_t(clampByte(r)) << 16 | uint32_t(clampByte(g)) << 8 | uint32_t(clampByte(b));
}

int red(uint32_t c)
{
    return int(c >> 16 & 0xFF);
}
int green(uint32_t c)
{
    return int(c >> 8 & 0xFF);
}
int blue(uint32_t c)
{
    return int(c & 0xFF);
}

// Mixes a and b, t out of 256 towards b.
uint32_t mix(uint32_t a, uint32_t b, int t)
{
    return rgb(red(a) + (red(b) - red(a)) * t / 256, green(a) + (green(b) - green(a)) * t / 256,
               blue(a) + (blue(b) - blue(a)) * t / 256);
}

// Brightens (d > 0) or darkens (d < 0) every channel by d.
uint32_t shift(uint32_t c, int d)
{
    return rgb(red(c) + d, green(c) + d, blue(c) + d);
}

// Scales every channel by s / 256.
uint32_t scale(uint32_t c, int s)
{
    return rgb(red(c) * s / 256, green(c) * s / 256, blue(c) * s / 256);
}

// A small integer hash in place of random numbers: the same on every machine.
uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Sine of a/256 of a turn, times 1024, from Bhaskara's rational formula;
// integer only, within 0.2 % of the true sine.
int isin(int a)
{
    a &= 255;
    int sign = 1;
    if (a >= 128) {
        a -= 128;
        sign = -1;
    }
    int p = a * (128 - a);
    return sign * (16384 * p * 4 / (81920 - 4 * p)) / 4;
}

int icos(int a)
{
    return isin(a + 64);
}

// Smooth value noise that repeats every 256 pixels both ways: lattice values
// at every `cell` pixels (a power of two), eased in between. 0 … 255.
int valueNoise(int x, int y, int cell, uint32_t seed)
{
    int period = 256 / cell;
    int i = x / cell, j = y / cell;
    int fx = (x % cell) * 256 / cell, fy = (y % cell) * 256 / cell;
    auto ease = [](int f) { return f * f * (768 - 2 * f) / 65536; };
    int sx = ease(fx), sy = ease(fy);
    auto at = [&](int a, int b) { return int(hash3(uint32_t(a % period), uint32_t(b % period), seed) & 255); };
    int top = at(i, j) * (256 - sx) + at(i + 1, j) * sx;
    int bottom = at(i, j + 1) * (256 - sx) + at(i + 1, j + 1) * sx;
    return (top * (256 - sy) + bottom * sy) >> 16;
}

// Several octaves of value noise, 0 … 255, seamless on 256.
int fractalNoise(int x, int y, uint32_t seed)
{
    int sum = 0, weight = 0;
    int w = 16;
    for (int cell = 64; cell >= 4; cell /= 2, w /= 2) {
        sum += valueNoise(x & 255, y & 255, cell, seed + uint32_t(cell)) * w;
        weight += w;
    }
    return sum / weight;
}

// ---------------------------------------------------------------- texture

// Panels of 32x32 in an 8x8 grid, each with its own colour, a bevelled rim
// and one of four faces (lamp, four small plates, grille, plain), over noise.
// The grid divides 256, so the picture wraps both ways; around the tunnel the
// panels show the turning, in depth the rims and grilles show the streaming.
Image makeTexture()
{
    static const uint32_t palette[8] = {0xE04020, 0xF0A020, 0x40C040, 0x20A0E0, 0x6050E0, 0xC040C0, 0x20C0A0, 0xE06080};
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            int panelX = x / 32, panelY = y / 32;
            int lx = x % 32, ly = y % 32;
            uint32_t h = hash3(uint32_t(panelX), uint32_t(panelY), 17);
            uint32_t base = palette[(panelX * 3 + panelY * 5 + int(h % 3)) % 8];
            int kind = int(h >> 8) % 4;
            int grain = fractalNoise(x, y, 5);
            // Face: the panel colour, shaded by noise and a soft wave.
            int wave = isin(x * 2 + isin(y * 3) / 64) + icos(y * 2);
            int lum = 176 + (grain - 128) * 3 / 4 + wave / 32;
            uint32_t c = scale(base, lum);
            // Four plates: each quarter of the panel gets its own small rim.
            int bx = lx, by = ly, size = 32;
            if (kind == 1) {
                bx = lx % 16;
                by = ly % 16;
                size = 16;
                int q = (lx / 16) + 2 * (ly / 16);
                c = scale(c, 230 + q * 14);
            }
            // Rim: light on the top and left, dark on the bottom and right.
            int e = bx < by ? bx : by;
            int er = size - 1 - bx < size - 1 - by ? size - 1 - bx : size - 1 - by;
            int bevel = size == 32 ? 4 : 3;
            if (bx == 0 || by == 0)
                c = rgb(20, 20, 28);
            else if (e < bevel && e <= er)
                c = mix(c, 0xFFFFFF, 110 - e * 20);
            else if (er < bevel)
                c = mix(c, 0x000000, 140 - er * 25);
            else if (kind == 0) {
                // Lamp: a glowing disc in the middle of the panel.
                int dx = lx * 2 - 31, dy = ly * 2 - 31;
                int d2 = dx * dx + dy * dy;
                if (d2 < 100)
                    c = mix(c, 0xFFFFF0, 230 - d2);
                else if (d2 < 400)
                    c = mix(c, shift(base, 90), (400 - d2) * 160 / 300);
            } else if (kind == 2) {
                // Grille: dark slots between bright bars.
                if (lx >= 7 && lx <= 24) {
                    int slot = (ly - 6) % 5;
                    if (ly >= 6 && ly < 26 && slot == 0)
                        c = mix(c, 0xFFFFFF, 120);
                    else if (ly >= 6 && ly < 26 && slot >= 2)
                        c = scale(c, 90);
                }
            }
            img.at(x, y) = c;
        }
    }
    return img;
}

// ---------------------------------------------------------------- tiles

const int TILE = CELL_SIZE;

// Paints a tile from a colour function sampled 4x4 times per pixel.
template <typename F>
void paintTile(Image& img, int index, F colourAt)
{
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            int r = 0, g = 0, b = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    uint32_t c = colourAt(x, y, x + (sx * 2 + 1) / 8.0, y + (sy * 2 + 1) / 8.0);
                    r += red(c);
                    g += green(c);
                    b += blue(c);
                }
            }
            img.at(x, y + index * TILE) = rgb(r / 16, g / 16, b / 16);
        }
    }
}

// Which rim of a tile a pixel lies in, within `width` pixels of the edge:
// 1 top or left (lit), -1 bottom or right (shaded), 0 inside. Also gives the
// distance to that edge.
int rimOf(int x, int y, int width, int* dist)
{
    int top = y, left = x, bottom = TILE - 1 - y, right = TILE - 1 - x;
    int e = top;
    int side = 1;
    if (left < e)
        e = left;
    if (bottom < e) {
        e = bottom;
        side = -1;
    }
    if (right < e) {
        e = right;
        side = -1;
    }
    // At the top-right and bottom-left corners the lit edge wins the tie.
    if (e == top || e == left)
        side = 1;
    *dist = e;
    return e < width ? side : 0;
}

uint32_t floorColour(int x, int y, uint32_t seed)
{
    uint32_t h = hash3(uint32_t(x), uint32_t(y), seed);
    int n = int(h % 9) - 4;
    int speck = (h >> 8) % 23 == 0 ? -14 : 0;
    uint32_t c = shift(0x8A9098, n + speck);
    int d;
    int rim = rimOf(x, y, 1, &d);
    if (rim > 0)
        c = shift(c, 26);
    else if (rim < 0)
        c = shift(c, -34);
    return c;
}

void tileFloor(Image& img, int index)
{
    paintTile(img, index, [](int x, int y, double, double) { return floorColour(x, y, 1); });
}

// The start: floor with a faint ring, so the player sees where the ball
// comes back after a fall without it drawing attention away from the board.
void tileStart(Image& img, int index)
{
    paintTile(img, index, [](int x, int y, double fx, double fy) {
        uint32_t c = floorColour(x, y, 1);
        double dx = fx - 16, dy = fy - 16;
        double d2 = dx * dx + dy * dy;
        if (d2 >= 8.5 * 8.5 && d2 <= 10.5 * 10.5)
            c = mix(c, 0xC8E8C0, 110);
        if (d2 <= 2.5 * 2.5)
            c = mix(c, 0xC8E8C0, 110);
        return c;
    });
}

// The exit: a bright green glowing ring target inside a gold frame.
void tileExit(Image& img, int index)
{
    paintTile(img, index, [](int x, int y, double fx, double fy) {
        int d;
        int rim = rimOf(x, y, 3, &d);
        if (rim != 0)
            return rim > 0 ? shift(0xE0B030, 30 - d * 12) : shift(0xA07010, -20 - (2 - d) * 12);
        double dx = fx - 16, dy = fy - 16;
        double r = std::sqrt(dx * dx + dy * dy);
        if (r < 3)
            return uint32_t(0xFFFFFF);
        int ring = int(r / 3);
        int glow = 255 - int(r * 10);
        if (ring % 2 == 1)
            return rgb(40 + glow / 2, 255, 80 + glow / 3);
        return rgb(10, 70 + glow / 3, 30);
    });
}

// A wall: a red brick block with a broad bevel, so it looks raised.
void tileWall(Image& img, int index)
{
    paintTile(img, index, [](int x, int y, double, double) {
        uint32_t h = hash3(uint32_t(x), uint32_t(y), 3);
        int n = int(h % 13) - 6;
        uint32_t face = shift(rgb(166 - y, 64 - y / 2, 48 - y / 2), n);
        int d;
        int rim = rimOf(x, y, 5, &d);
        if (rim > 0)
            return shift(mix(face, 0xFFD0A0, 150 - d * 18), n / 2);
        if (rim < 0)
            return shift(mix(face, 0x200800, 170 - d * 22), n / 2);
        return face;
    });
}

// Inside the arrow that points right across a tile, grown by g pixels.
bool inArrow(double x, double y, double g)
{
    if (x >= 5 - g && x <= 17 && y >= 12.5 - g && y <= 19.5 + g)
        return true;
    // Head: base at x = 15, apex at (27, 16), half height 11.
    if (x < 15 - g)
        return false;
    // Distance to the two slanted edges, whose normals are (11, ±12) / |n|.
    const double len = std::sqrt(11.0 * 11.0 + 12.0 * 12.0);
    double upper = (11 * (x - 27) + 12 * (16 - y)) / len;
    double lower = (11 * (x - 27) + 12 * (y - 16)) / len;
    return upper <= g && lower <= g;
}

// A pusher: an amber plate with a white arrow in a dark outline. dir 0 up,
// 1 right, 2 down, 3 left.
void tilePusher(Image& img, int index, int dir)
{
    paintTile(img, index, [dir](int x, int y, double fx, double fy) {
        uint32_t h = hash3(uint32_t(x), uint32_t(y), 7);
        int d;
        int rim = rimOf(x, y, 2, &d);
        uint32_t c = shift(0xC87028, int(h % 9) - 4);
        // Stripes across the push direction hint at motion even at a glance.
        int along = dir == 0 ? 31 - y : dir == 1 ? x : dir == 2 ? y : 31 - x;
        if ((along / 4) % 2 == 0)
            c = shift(c, -12);
        if (rim > 0)
            c = shift(c, 40 - d * 15);
        else if (rim < 0)
            c = shift(c, -40 + d * 10);
        // The arrow is drawn pointing right and turned into place.
        double ax, ay;
        switch (dir) {
        case 0:
            ax = 32 - fy;
            ay = fx;
            break;
        case 1:
            ax = fx;
            ay = fy;
            break;
        case 2:
            ax = fy;
            ay = fx;
            break;
        default:
            ax = 32 - fx;
            ay = fy;
            break;
        }
        if (inArrow(ax, ay, 0))
            return mix(0xFFFFFF, 0xFFE8A0, int(ay * 4));
        if (inArrow(ax, ay, 1.6))
            return uint32_t(0x301000);
        return c;
    });
}

// Rough floor: brown gravel of small shaded pebbles on grainy earth.
void tileRough(Image& img, int index)
{
    struct Pebble {
        double x, y, r;
    };
    std::vector<Pebble> pebbles;
    for (uint32_t i = 0; i < 22; ++i) {
        uint32_t h = hash3(i, 0, 8);
        pebbles.push_back({2 + double(h % 28), 2 + double((h >> 8) % 28), 1.5 + double((h >> 16) % 4) / 2});
    }
    paintTile(img, index, [&pebbles](int x, int y, double fx, double fy) {
        uint32_t h = hash3(uint32_t(x), uint32_t(y), 9);
        uint32_t c = shift(0x7A5A3A, int(h % 41) - 20);
        for (const Pebble& p : pebbles) {
            double dx = fx - p.x, dy = fy - p.y;
            double d2 = dx * dx + dy * dy;
            if (d2 <= p.r * p.r) {
                // Lit from the top left.
                int light = int((-dx - dy) / p.r * 40);
                c = shift(0xA08464, light);
            } else if (d2 <= (p.r + 1) * (p.r + 1) && dx + dy > 0) {
                c = shift(c, -40);
            }
        }
        int d;
        int rim = rimOf(x, y, 1, &d);
        if (rim > 0)
            c = shift(c, 24);
        else if (rim < 0)
            c = shift(c, -30);
        return c;
    });
}

// Slippery floor: pale blue ice with glossy diagonal streaks.
void tileSlippery(Image& img, int index)
{
    paintTile(img, index, [](int x, int y, double fx, double fy) {
        int t = int((fx + fy) * 2); // 0 … 127 along the diagonal
        uint32_t c = mix(0xE0F6FF, 0x88C4EC, t * 2);
        double s = fx - fy; // across the streaks
        if ((s > 4 && s < 7) || (s > -13 && s < -11) || (s > 14 && s < 15.5))
            c = mix(c, 0xFFFFFF, 200);
        // A few thin cracks.
        double crackA = fy - (0.35 * fx + 20);
        if (crackA > -0.5 && crackA < 0.5 && fx > 4 && fx < 22)
            c = mix(c, 0x5090C0, 110);
        double crackB = fx - (0.4 * fy + 18);
        if (crackB > -0.5 && crackB < 0.5 && fy > 3 && fy < 14)
            c = mix(c, 0x5090C0, 110);
        int d;
        int rim = rimOf(x, y, 1, &d);
        if (rim > 0)
            c = mix(c, 0xFFFFFF, 160);
        else if (rim < 0)
            c = mix(c, 0x5088B0, 140);
        return c;
    });
}

// The painter of each cell kind's tile, at the sheet row the cell table
// gives it. Kinds that show another kind's tile (the coin's floor) need none.
struct TilePainter {
    TileCode code;
    void (*paint)(Image& img, int index);
};
const TilePainter TILE_PAINTERS[] = {
    {TILE_FLOOR, tileFloor},
    {TILE_EXIT, tileExit},
    {TILE_START, tileStart},
    {TILE_WALL, tileWall},
    {TILE_PUSH_UP, [](Image& img, int index) { tilePusher(img, index, 0); }},
    {TILE_PUSH_RIGHT, [](Image& img, int index) { tilePusher(img, index, 1); }},
    {TILE_PUSH_DOWN, [](Image& img, int index) { tilePusher(img, index, 2); }},
    {TILE_PUSH_LEFT, [](Image& img, int index) { tilePusher(img, index, 3); }},
    {TILE_ROUGH, tileRough},
    {TILE_SLIPPERY, tileSlippery},
};

// The tile sheet: one tile for each image the cell table names. An image
// no painter covers is a fault in the tables, not a blank tile.
Image makeTiles()
{
    Image img(TILE, TILE * TILE_IMAGES);
    std::vector<bool> painted(TILE_IMAGES, false);
    for (const TilePainter& painter : TILE_PAINTERS) {
        const int index = cellKind(painter.code).image;
        painter.paint(img, index);
        painted[static_cast<size_t>(index)] = true;
    }
    for (int index = 0; index < TILE_IMAGES; ++index)
        if (!painted[static_cast<size_t>(index)]) {
            std::fprintf(stderr, "makeart: no painter for tile %d of the cell table\n", index);
            std::exit(1);
        }
    return img;
}

// ---------------------------------------------------------------- font

// Glyphs as strokes of a pen 2 pixels wide and 1 pixel high, so upright
// strokes are two pixels and level strokes one pixel, crisp where they are
// straight and antialiased where they slant. Points are "x,y" in pixels:
// x is a pixel edge (the pen covers columns x-1 and x), y a cell row (the pen
// covers that row). Capitals stand on rows 2 … 12, small letters on rows
// 5 … 12, descenders reach row 15. ';' separates strokes.
// clang-format off
const char* const GLYPHS[94] = {
    "1,2 1,9; 1,11 1,12",                                          // !
    "1,2 1,4; 4,2 4,4",                                            // "
    "2,3 2,11; 5,3 5,11; 1,5 7,5; 0,9 6,9",                        // #
    "6,4 5,3 2,3 1,4 1,6 2,7 5,7 6,8 6,10 5,11 2,11 1,10; 4,1 4,13", // $
    "1,2 4,2 4,5 1,5 1,2; 8,2 1,12; 5,9 8,9 8,12 5,12 5,9",       // %
    "7,12 2,6 2,3 3,2 4,2 5,3 5,5 1,8 1,11 2,12 4,12 7,9",         // &
    "1,2 1,4",                                                     // '
    "3,1 2,2 1,4 1,10 2,12 3,13",                                  // (
    "1,1 2,2 3,4 3,10 2,12 1,13",                                  // )
    "2,5 6,9; 2,9 6,5; 4,4 4,10",                                  // *
    "4,5 4,11; 1,8 7,8",                                           // +
    "2,11 2,12 1,14",                                              // ,
    "1,8 6,8",                                                     // -
    "1,11 1,12",                                                   // .
    "6,1 1,13",                                                    // /
    "2,2 5,2 6,3 6,11 5,12 2,12 1,11 1,3 2,2",                     // 0
    "1,4 3,2 3,12; 1,12 5,12",                                     // 1
    "1,4 1,3 2,2 5,2 6,3 6,6 1,11 1,12 6,12",                      // 2
    "1,3 2,2 5,2 6,3 6,6 5,7 3,7; 5,7 6,8 6,11 5,12 2,12 1,11",    // 3
    "5,12 5,2 1,8 1,9 7,9",                                        // 4
    "6,2 1,2 1,7 5,7 6,8 6,11 5,12 2,12 1,11",                     // 5
    "5,2 3,2 1,4 1,11 2,12 5,12 6,11 6,8 5,7 1,7",                 // 6
    "1,2 6,2 6,4 3,9 3,12",                                        // 7
    "2,2 5,2 6,3 6,6 5,7 2,7 1,6 1,3 2,2; 2,7 1,8 1,11 2,12 5,12 6,11 6,8 5,7", // 8
    "6,7 2,7 1,6 1,3 2,2 5,2 6,3 6,10 4,12 2,12",                  // 9
    "1,5 1,6; 1,11 1,12",                                          // :
    "2,5 2,6; 2,11 2,12 1,14",                                     // ;
    "6,4 1,8 6,12",                                                // <
    "1,6 6,6; 1,10 6,10",                                          // =
    "1,4 6,8 1,12",                                                // >
    "1,3 2,2 5,2 6,3 6,5 4,7 4,9; 4,11 4,12",                      // ?
    "9,10 9,3 8,2 2,2 1,3 1,11 2,12 8,12; 7,10 7,5 5,5 4,6 4,9 5,10 7,10", // @
    "1,12 1,4 3,2 4,2 6,4 6,12; 1,8 6,8",                          // A
    "1,2 1,12 5,12 6,11 6,8 5,7 1,7; 1,2 4,2 5,3 5,6 4,7",         // B
    "6,3 5,2 2,2 1,3 1,11 2,12 5,12 6,11",                         // C
    "1,2 1,12 4,12 6,10 6,4 4,2 1,2",                              // D
    "6,2 1,2 1,12 6,12; 1,7 5,7",                                  // E
    "6,2 1,2 1,12; 1,7 5,7",                                       // F
    "6,3 5,2 2,2 1,3 1,11 2,12 5,12 6,11 6,8 4,8",                 // G
    "1,2 1,12; 6,2 6,12; 1,7 6,7",                                 // H
    "1,2 5,2; 3,2 3,12; 1,12 5,12",                                // I
    "6,2 6,11 5,12 2,12 1,11 1,10",                                // J
    "1,2 1,12; 6,2 2,7 1,7; 2,7 6,12",                             // K
    "1,2 1,12 6,12",                                               // L
    "1,12 1,2 4.5,7 8,2 8,12",                                     // M
    "1,12 1,2 6,12 6,2",                                           // N
    "2,2 5,2 6,3 6,11 5,12 2,12 1,11 1,3 2,2",                     // O
    "1,12 1,2 5,2 6,3 6,6 5,7 1,7",                                // P
    "2,2 5,2 6,3 6,11 5,12 2,12 1,11 1,3 2,2; 4,10 6,13",          // Q
    "1,12 1,2 5,2 6,3 6,6 5,7 1,7; 4,7 6,12",                      // R
    "6,3 5,2 2,2 1,3 1,6 2,7 5,7 6,8 6,11 5,12 2,12 1,11",         // S
    "1,2 7,2; 4,2 4,12",                                           // T
    "1,2 1,11 2,12 5,12 6,11 6,2",                                 // U
    "1,2 1,7 3,12 4,12 6,7 6,2",                                   // V
    "1,2 1,12 4.5,7 8,12 8,2",                                     // W
    "1,2 1,3 6,11 6,12; 6,2 6,3 1,11 1,12",                        // X
    "1,2 1,5 4,8 4,12; 7,2 7,5 4,8",                               // Y
    "1,2 6,2 6,3 1,11 1,12 6,12",                                  // Z
    "3,1 1,1 1,13 3,13",                                           // [
    "1,1 6,13",                                                    // backslash
    "1,1 3,1 3,13 1,13",                                           // ]
    "1,5 3,2 4,2 6,5",                                             // ^
    "1,14 7,14",                                                   // _
    "1,1 2,3",                                                     // `
    "2,5 5,5 6,6 6,12; 6,8 2,8 1,9 1,11 2,12 6,12",                // a
    "1,2 1,12 5,12 6,11 6,6 5,5 1,5",                              // b
    "6,6 5,5 2,5 1,6 1,11 2,12 5,12 6,11",                         // c
    "6,2 6,12 2,12 1,11 1,6 2,5 6,5",                              // d
    "1,8 6,8 6,6 5,5 2,5 1,6 1,11 2,12 6,12",                      // e
    "5,2 4,2 3,3 3,12; 1,5 5,5",                                   // f
    "6,5 2,5 1,6 1,11 2,12 6,12; 6,5 6,14 5,15 1,15",              // g
    "1,2 1,12; 1,5 5,5 6,6 6,12",                                  // h
    "1,5 1,12; 1,2 1,3",                                           // i
    "4,5 4,14 3,15 1,15; 4,2 4,3",                                 // j
    "1,2 1,12; 6,5 1,9; 3,8 6,12",                                 // k
    "1,2 1,11 2,12 3,12",                                          // l
    "1,5 1,12; 1,6 2,5 4,5 5,6 5,12; 5,6 6,5 8,5 9,6 9,12",        // m
    "1,5 1,12; 1,6 2,5 5,5 6,6 6,12",                              // n
    "2,5 5,5 6,6 6,11 5,12 2,12 1,11 1,6 2,5",                     // o
    "1,5 1,15; 1,5 5,5 6,6 6,11 5,12 1,12",                        // p
    "6,5 6,15; 6,5 2,5 1,6 1,11 2,12 6,12",                        // q
    "1,12 1,5; 1,7 3,5 5,5",                                       // r
    "6,5 2,5 1,6 1,7 2,8 5,8 6,9 6,11 5,12 1,12",                  // s
    "3,2 3,11 4,12 5,12; 1,5 5,5",                                 // t
    "1,5 1,11 2,12 5,12 6,11; 6,5 6,12",                           // u
    "1,5 1,8 3,12 4,12 6,8 6,5",                                   // v
    "1,5 1,11 2,12 4,12 5,11 5,8; 5,11 6,12 8,12 9,11 9,5",        // w
    "1,5 6,12; 6,5 1,12",                                          // x
    "1,5 1,11 2,12 6,12; 6,5 6,14 5,15 1,15",                      // y
    "1,5 6,5 6,6 1,11 1,12 6,12",                                  // z
    "4,1 3,1 2,2 2,6 1,7 2,8 2,12 3,13 4,13",                      // {
    "1,1 1,14",                                                    // |
    "1,1 2,1 3,2 3,6 4,7 3,8 3,12 2,13 1,13",                      // }
    "1,8 2,6 3,6 5,8 6,8 7,6",                                     // ~
};
// clang-format on

// Reads a number such as "4" or "4.5" and returns it in eighths of a pixel.
int readEighths(const char*& s)
{
    int whole = 0;
    while (*s >= '0' && *s <= '9')
        whole = whole * 10 + (*s++ - '0');
    int eighths = whole * 8;
    if (*s == '.') {
        ++s;
        int tenths = *s - '0';
        ++s;
        eighths += tenths * 8 / 10;
    }
    return eighths;
}

struct Point {
    int x, y;
}; // eighths of a pixel

// Whether the pen, moved from a to b, covers point p: is there a t in 0 … 1
// with |p - (a + t (b - a))| within the pen's half sizes on both axes?
// Exact in integers: every bound on t is a fraction compared crosswise.
bool penCovers(Point a, Point b, Point p, int halfW, int halfH)
{
    // t lies in lo … hi, both fractions with positive denominators.
    int64_t loN = 0, loD = 1, hiN = 1, hiD = 1;
    auto axis = [&](int pa, int d, int pp, int half) {
        int rel = pp - pa;
        if (d == 0)
            return rel >= -half && rel <= half;
        int64_t n1 = rel - half, n2 = rel + half, den = d;
        if (den < 0) {
            den = -den;
            n1 = -n1;
            n2 = -n2;
            std::swap(n1, n2);
        }
        if (n1 * loD > loN * den) {
            loN = n1;
            loD = den;
        }
        if (n2 * hiD < hiN * den) {
            hiN = n2;
            hiD = den;
        }
        return true;
    };
    if (!axis(a.x, b.x - a.x, p.x, halfW) || !axis(a.y, b.y - a.y, p.y, halfH))
        return false;
    return loN * hiD <= hiN * loD;
}

const int CELL = 16;

// Draws one glyph into its cell: strokes sampled 4x4 times per pixel, the
// coverage giving the ink's grey. Returns false when it does not fit.
bool drawGlyphCell(Image& img, int k)
{
    const int margin = 2; // strokes may reach left of x = 0 by a pixel
    std::vector<std::vector<Point>> strokes(1);
    for (const char* s = GLYPHS[k]; *s;) {
        if (*s == ';') {
            strokes.emplace_back();
            ++s;
        } else if (*s >= '0' && *s <= '9') {
            int x = readEighths(s);
            ++s; // ','
            int y = readEighths(s);
            strokes.back().push_back({x + margin * 8, y + 4});
        } else {
            ++s;
        }
    }
    int ink[CELL][CELL + 2 * margin] = {};
    int first = -1, last = -1;
    for (int r = 0; r < CELL; ++r) {
        for (int c = 0; c < CELL + 2 * margin; ++c) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    Point p{c * 8 + sx * 2 + 1, r * 8 + sy * 2 + 1};
                    bool in = false;
                    for (const auto& line : strokes) {
                        for (size_t i = 0; i < line.size() && !in; ++i)
                            in = penCovers(line[i], line[i + 1 < line.size() ? i + 1 : i], p, 8, 4);
                        if (in)
                            break;
                    }
                    hits += in;
                }
            }
            ink[r][c] = hits * 255 / 16;
            if (hits) {
                if (first < 0 || c < first)
                    first = c;
                if (c > last)
                    last = c;
            }
        }
    }
    if (first < 0)
        return false;
    // Visible ink from column 1; the marker sits two columns past the last
    // stroke column, so the advance holds the stroke columns and one blank one.
    int width = last - first + 1;
    if (1 + width + 1 >= CELL)
        return false;
    for (int r = 0; r < CELL; ++r)
        for (int c = first; c <= last; ++c)
            img.at(1 + c - first, k * CELL + r) = ink[r][c] * 0x010101u;
    img.at(1 + width + 1, k * CELL + CELL - 1) = 0x101010;
    return true;
}

bool makeFont(Image& img)
{
    for (int k = 0; k < 94; ++k) {
        if (!drawGlyphCell(img, k)) {
            std::fprintf(stderr, "makeart: glyph '%c' does not fit its cell\n", 33 + k);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- icon

// The game's icon at any size: the blue ball with its dots resting on a
// bevelled floor tile, a coin beside it, on a square with rounded corners.
// Drawn in a unit square and sampled 8x8 times per pixel; the corners are
// transparent (alpha), so each pixel is premultiplied while sampling.
struct IconSample {
    double r, g, b, a;
};

IconSample iconAt(double u, double v)
{
    // Rounded square: corner radius 0.18.
    const double radius = 0.18;
    double cx = u < radius ? radius - u : u > 1 - radius ? u - (1 - radius) : 0;
    double cy = v < radius ? radius - v : v > 1 - radius ? v - (1 - radius) : 0;
    if (cx * cx + cy * cy > radius * radius)
        return {0, 0, 0, 0};
    // The tile: grey floor, lit on the top and left, shaded on the bottom and
    // right, with a dark outline.
    double edge = u < v ? u : v;
    double farEdge = 1 - (u > v ? u : v);
    double toEdge = radius - std::sqrt(cx * cx + cy * cy);
    if (cx == 0 && cy == 0)
        toEdge = edge < farEdge ? edge : farEdge;
    uint32_t c = 0x8A9098;
    if (toEdge < 0.035)
        c = 0x30343C;
    else if (toEdge < 0.10)
        c = edge <= farEdge ? shift(c, 40) : shift(c, -40);
    // A coin in the top right corner.
    double kx = u - 0.76, ky = v - 0.25;
    double k2 = kx * kx + ky * ky;
    if (k2 < 0.11 * 0.11)
        c = k2 < 0.075 * 0.075 ? uint32_t(0xFFFF00) : uint32_t(0xC8B000);
    // The ball's shadow, then the ball: lit from the top left, with a
    // highlight and a few dots that get smaller towards its rim.
    const double bx = 0.43, by = 0.57, br = 0.31;
    double sx = u - bx - 0.05, sy = v - by - 0.05;
    if (sx * sx + sy * sy < br * br)
        c = scale(c, 150);
    double dx = (u - bx) / br, dy = (v - by) / br;
    double d2 = dx * dx + dy * dy;
    if (d2 < 1) {
        double dz = std::sqrt(1 - d2);
        double light = -0.45 * dx - 0.5 * dy + 0.74 * dz;
        if (light < 0)
            light = 0;
        c = scale(0x003F9F, int(90 + 230 * light));
        static const double dots[6][3] = {{-0.35, -0.30, 0.17}, {0.30, -0.45, 0.14}, {0.45, 0.25, 0.15},
                                          {-0.15, 0.40, 0.16},  {0.05, -0.02, 0.18}, {-0.70, 0.20, 0.10}};
        for (const auto& dot : dots) {
            double ex = dx - dot[0], ey = dy - dot[1];
            if (ex * ex + ey * ey < dot[2] * dot[2] * (1 - d2 * 0.5))
                c = dot[1] < 0 ? uint32_t(0xFFFFFF) : uint32_t(0x7F7FFF);
        }
        double hx = dx + 0.38, hy = dy + 0.42;
        double h2 = hx * hx + hy * hy;
        if (h2 < 0.09)
            c = mix(c, 0xFFFFFF, int((0.09 - h2) / 0.09 * 200));
    }
    return {double(red(c)), double(green(c)), double(blue(c)), 1};
}

// The icon as 0xAARRGGBB words, size x size, sampled n x n times a pixel.
std::vector<uint32_t> makeIcon(int size, int n = 8)
{
    std::vector<uint32_t> px(size_t(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    IconSample s = iconAt((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size);
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            }
            uint32_t alpha = uint32_t(a * 255 / (n * n) + 0.5);
            uint32_t c = a > 0 ? rgb(int(r / a + 0.5), int(g / a + 0.5), int(b / a + 0.5)) : 0;
            px[size_t(y) * size + x] = alpha << 24 | c;
        }
    }
    return px;
}

// The window's icon has no alpha: the corners come out black.
Image iconImage(int size)
{
    Image img(size, size);
    std::vector<uint32_t> px = makeIcon(size);
    for (size_t i = 0; i < px.size(); ++i)
        img.px[i] = scale(px[i] & 0xFFFFFF, int((px[i] >> 24) * 256 / 255));
    return img;
}

// ---------------------------------------------------------------- output

bool save(const Image& img, const std::string& path)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, img.w, img.h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (!s) {
        std::fprintf(stderr, "makeart: %s\n", SDL_GetError());
        return false;
    }
    for (int y = 0; y < img.h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < img.w; ++x)
            row[x] = img.px[size_t(y) * img.w + x];
    }
    bool ok = SDL_SaveBMP(s, path.c_str()) == 0;
    if (!ok)
        std::fprintf(stderr, "makeart: cannot write %s: %s\n", path.c_str(), SDL_GetError());
    SDL_FreeSurface(s);
    return ok;
}

// PNG with the deflate stream in stored (uncompressed) blocks: no compression
// library is needed, and the icons are small.
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0)
{
    static uint32_t table[256];
    if (!table[1]) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void putBig32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shiftBy = 24; shiftBy >= 0; shiftBy -= 8)
        out.push_back(uint8_t(v >> shiftBy));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    putBig32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, crc32(out.data() + start, out.size() - start));
}

// compact: each row filtered (see below) and the whole compressed, for the
// page's icons.
bool savePng(const std::vector<uint32_t>& px, int size, const std::string& path, bool compact = false)
{
    // Rows of RGBA, each behind filter byte 0 (none), or, compact, 2 (up:
    // all zeros) for a row that repeats the one above, else 1 (sub).
    std::vector<uint8_t> raw;
    for (int y = 0; y < size; ++y) {
        const uint32_t* row = px.data() + size_t(y) * size;
        if (compact && y > 0 && std::equal(row, row + size, row - size)) {
            raw.push_back(2);
            raw.insert(raw.end(), size_t(size) * 4, 0);
            continue;
        }
        raw.push_back(compact ? 1 : 0);
        uint8_t left[4] = {0, 0, 0, 0};
        for (int x = 0; x < size; ++x) {
            uint32_t c = px[size_t(y) * size + x];
            const uint8_t bytes[4] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
            for (int i = 0; i < 4; ++i) {
                raw.push_back(compact ? uint8_t(bytes[i] - left[i]) : bytes[i]);
                left[i] = bytes[i];
            }
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    if (compact) {
        deflateRaw(raw.data(), raw.size(), z);
    } else {
        for (size_t at = 0; at < raw.size(); at += 65535) {
            size_t len = raw.size() - at < 65535 ? raw.size() - at : 65535;
            z.push_back(at + len == raw.size() ? 1 : 0);
            z.push_back(uint8_t(len));
            z.push_back(uint8_t(len >> 8));
            z.push_back(uint8_t(~len));
            z.push_back(uint8_t(~len >> 8));
            z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + len));
        }
    }
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(z, b << 16 | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBig32(header, uint32_t(size));
    putBig32(header, uint32_t(size));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter choice, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", z);
    putChunk(out, "IEND", {});
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        std::fprintf(stderr, "makeart: cannot write %s\n", path.c_str());
    return ok;
}

// The icon sizes a desktop's menus and launchers ask for.
const int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};

// OUTDIR/NxN/apps/rollaway.png, laid out like an icon theme.
bool saveIcons(const std::string& dir)
{
    bool ok = true;
    for (int size : ICON_SIZES) {
        std::string folder = dir + "/" + std::to_string(size) + "x" + std::to_string(size);
        mkdir(folder.c_str(), 0755);
        mkdir((folder + "/apps").c_str(), 0755);
        ok = savePng(makeIcon(size), size, folder + "/apps/rollaway.png") && ok;
    }
    return ok;
}

// The page's icons are downloaded and kept offline, so they are made to pack
// small: drawn at 64 pixels and each pixel made a block (3 x 3 for 192, 8 x 8
// for 512), as the game's own pixels are shown.
std::vector<uint32_t> enlarged(const std::vector<uint32_t>& px, int size, int by)
{
    const int big = size * by;
    std::vector<uint32_t> out(size_t(big) * big);
    for (int y = 0; y < big; ++y)
        for (int x = 0; x < big; ++x)
            out[size_t(y) * big + x] = px[size_t(y / by) * size + x / by];
    return out;
}

// The icon made to be cut by a launcher's mask: opaque, the art scaled into
// the circle of 80% of the side in the middle that every mask keeps, on the
// page's background colour.
std::vector<uint32_t> makeMaskableIcon(int size)
{
    const int inner = size * 56 / 100;
    const int at = (size - inner) / 2;
    std::vector<uint32_t> art = makeIcon(inner);
    std::vector<uint32_t> px(size_t(size) * size, 0xFF101014u);
    for (int y = 0; y < inner; ++y) {
        for (int x = 0; x < inner; ++x) {
            uint32_t c = art[size_t(y) * inner + x];
            uint32_t& out = px[size_t(y + at) * size + x + at];
            out = 0xFF000000u | mix(out & 0xFFFFFF, c & 0xFFFFFF, int((c >> 24) * 256 / 255));
        }
    }
    return px;
}

bool saveWebIcons(const std::string& dir)
{
    bool ok = savePng(enlarged(makeIcon(64), 64, 3), 192, dir + "/icon-192.png", true);
    ok = savePng(enlarged(makeIcon(64), 64, 8), 512, dir + "/icon-512.png", true) && ok;
    ok = savePng(enlarged(makeMaskableIcon(64), 64, 8), 512, dir + "/icon-maskable.png", true) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--icons")
        return saveIcons(argv[2]) ? 0 : 1;
    if (argc == 3 && std::string(argv[1]) == "--web-icons")
        return saveWebIcons(argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeart OUTDIR | makeart --icons OUTDIR | makeart --web-icons OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    Image font(CELL, CELL * 94);
    if (!makeFont(font))
        return 1;
    bool ok = save(makeTexture(), dir + "/texture17.bmp");
    ok = save(makeTiles(), dir + "/tiles2.bmp") && ok;
    ok = save(font, dir + "/font.bmp") && ok;
    ok = save(iconImage(32), dir + "/icon.bmp") && ok;
    return ok ? 0 : 1;
}
