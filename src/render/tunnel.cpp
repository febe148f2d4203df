#include "tunnel.h"

#include <cmath>
#include <cstring>

#include "../game/game.h"
#include "pixels.h"

namespace {

const int TABLE_W = 640;
const int TABLE_H = 480;
// The vanishing point's table position.
const int CENTRE_X = 320;
const int CENTRE_Y = 240;
const int TEXTURE_SIDE = 256;

// pi in single precision, widened: with it the angle stays below 256 straight
// above the vanishing point.
const double PI_FLOAT = 3.1415927410125732;
const double PI = 3.14159265358979323846;
const double HALF_PI = PI / 2;

int angleFrom(double a)
{
    return static_cast<int>((a / PI_FLOAT + 1.0) * 128.0);
}

int directAngle(int dx, int dy)
{
    return angleFrom(std::atan2(static_cast<double>(dx), static_cast<double>(dy)));
}

// The angle (a / PI_FLOAT + 1) * 128 is 128 + a * ANGLE_SCALE up to rounding.
const double ANGLE_SCALE = 128.0 / PI_FLOAT;

// An angle worked out from a mirrored arc tangent, and scaled by a multiply
// in place of the division, is within about 1e-12 of the one the entry's own
// arc tangent gives, so it truncates the same way unless it lies this close
// to a whole number; there (straight below the vanishing point, where it is
// exactly 128) the entry's own arc tangent decides.
const double ANGLE_MARGIN = 1e-9;

inline int angleNear(double t, int dx, int dy)
{
    const int angle = static_cast<int>(t);
    const double fraction = t - angle;
    if (fraction < ANGLE_MARGIN || fraction > 1.0 - ANGLE_MARGIN)
        return directAngle(dx, dy);
    return angle;
}

} // namespace

// The tables have the mirror symmetries of the circle about the vanishing
// point: the distance depends on dx^2 + dy^2 alone, and atan2 of the mirrored
// and swapped (dx, dy) is -a, pi - a, a - pi or pi/2 - a. So the square roots
// are taken for one quadrant and the arc tangents for one eighth of the
// table; the four entries of each quadrant point are written from them.
void buildTunnelTables()
{
    game.tunnelMap = new Uint16[TABLE_W * TABLE_H];
    game.tunnelShade = new Uint32[TABLE_W * TABLE_H];

    // Depth byte (already times 256) and grey of each distance; the corners
    // are 400 away. Near the vanishing point the quotient passes 255 and
    // wraps on purpose: the depth repeats ever faster toward the centre.
    const int FARTHEST = 400;
    Uint16 depthOf[FARTHEST + 1];
    Uint32 shadeOf[FARTHEST + 1];
    for (int d = 1; d <= FARTHEST; ++d) {
        depthOf[d] = static_cast<Uint16>(((16384 / d) & 0xFF) << 8);
        shadeOf[d] = static_cast<Uint32>(d > 255 ? 255 : d) * 0x010101u;
    }

    // Quadrant magnitudes a = |dx| up to 320 (left edge), b = |dy| up to 240
    // (top edge). theta[b * ROW + a] is atan2(a, b): called for a <= b,
    // mirrored to pi/2 - atan2(b, a) for b < a <= 240, called beyond.
    const int MAX_A = CENTRE_X;
    const int MAX_B = CENTRE_Y;
    const int ROW = MAX_A + 1;
    double* theta = new double[ROW * (MAX_B + 1)];
    for (int b = 0; b <= MAX_B; ++b) {
        for (int a = 0; a <= b; ++a) {
            const double th = std::atan2(static_cast<double>(a), static_cast<double>(b));
            theta[b * ROW + a] = th;
            if (a != b)
                theta[a * ROW + b] = HALF_PI - th;
        }
        for (int a = MAX_B + 1; a <= MAX_A; ++a)
            theta[b * ROW + a] = std::atan2(static_cast<double>(a), static_cast<double>(b));
    }

    // The angle of the four mirror images from tau = theta * ANGLE_SCALE:
    // atan2(a, b) gives 128 + tau, atan2(-a, b) = -theta gives 128 - tau,
    // atan2(a, -b) = pi - theta gives UP_RIGHT - tau and atan2(-a, -b) =
    // theta - pi gives UP_LEFT + tau.
    const double UP_RIGHT = 128.0 + PI * ANGLE_SCALE;
    const double UP_LEFT = 128.0 - PI * ANGLE_SCALE;
    for (int b = 0; b <= MAX_B; ++b) {
        // Rows dy = b and dy = -b, each entered at the column dx = 0; the
        // table has dx from -320 to 319 and dy from -240 to 239, and a
        // mirror image with a zero coordinate is the entry itself.
        const bool down = b < MAX_B;
        const bool up = b > 0;
        const int rowDown = TABLE_W * (CENTRE_Y + (down ? b : 0)) + CENTRE_X;
        const int rowUp = TABLE_W * (CENTRE_Y - b) + CENTRE_X;
        Uint16* mapDown = game.tunnelMap + rowDown;
        Uint32* shadeDown = game.tunnelShade + rowDown;
        Uint16* mapUp = game.tunnelMap + rowUp;
        Uint32* shadeUp = game.tunnelShade + rowUp;
        for (int a = 0; a <= MAX_A; ++a) {
            int d = static_cast<int>(std::sqrt(static_cast<double>(a * a + b * b)));
            if (d < 1)
                d = 1;
            const unsigned depth = depthOf[d];
            const Uint32 shade = shadeOf[d];
            const double tau = theta[b * ROW + a] * ANGLE_SCALE;
            const bool right = a < MAX_A;
            const bool left = a > 0;
            if (down && right) {
                mapDown[a] = static_cast<Uint16>(depth | static_cast<unsigned>(angleNear(128.0 + tau, a, b)));
                shadeDown[a] = shade;
            }
            if (down && left) {
                mapDown[-a] = static_cast<Uint16>(depth | static_cast<unsigned>(angleNear(128.0 - tau, -a, b)));
                shadeDown[-a] = shade;
            }
            if (up && right) {
                mapUp[a] = static_cast<Uint16>(depth | static_cast<unsigned>(angleNear(UP_RIGHT - tau, a, -b)));
                shadeUp[a] = shade;
            }
            if (up && left) {
                mapUp[-a] = static_cast<Uint16>(depth | static_cast<unsigned>(angleNear(UP_LEFT + tau, -a, -b)));
                shadeUp[-a] = shade;
            }
        }
    }
    delete[] theta;
}

void shiftTunnelTexture(Uint32* block, int time)
{
    // The turn moves one angle step every 32 ms, the stream one depth step
    // every 16 ms; only the low byte of each sum matters.
    const int turn = static_cast<int>(static_cast<unsigned>(time / 32) & 0xFFu);
    const unsigned stream = static_cast<unsigned>(time / 16) & 0xFFu;
    const SDL_Surface* texture = game.texture;
    const Uint32* texels = static_cast<const Uint32*>(texture->pixels);
    const unsigned stride = texture->pitch / 4u;
    for (unsigned v = 0; v < TEXTURE_SIDE; ++v) {
        const Uint32* from = texels + stride * ((v + stream) & 0xFFu);
        Uint32* to = block + TEXTURE_SIDE * v;
        std::memcpy(to, from + turn, (TEXTURE_SIDE - turn) * sizeof(Uint32));
        std::memcpy(to + (TEXTURE_SIDE - turn), from, turn * sizeof(Uint32));
    }
}

// The shade is always grey, so one multiply shades red and blue together and
// one green (multiplyGrey).
void shadeTunnelRowPortable(Uint32* out, const Uint16* map, const Uint32* shade, const Uint32* block, int count)
{
    int x = 0;
    // Eight pixels a step make the loop's own count small beside them.
    for (; x + 8 <= count; x += 8) {
        for (int i = 0; i < 8; ++i)
            out[x + i] = multiplyGrey(block[map[x + i]], shade[x + i] & 0xFFu);
    }
    for (; x < count; ++x)
        out[x] = multiplyGrey(block[map[x]], shade[x] & 0xFFu);
}

namespace {

// The entry's angle and depth bytes each moved on modulo 256.
inline unsigned movedIndex(unsigned entry, unsigned move)
{
    return ((entry + move) & 0xFFu) | ((entry + (move & 0xFF00u)) & 0xFF00u);
}

void shadeTunnelRowMovedPortable(Uint32* out, const Uint16* map, const Uint32* shade, const Uint32* texels, int count,
                                 unsigned move)
{
    for (int x = 0; x < count; ++x)
        out[x] = multiplyGrey(texels[movedIndex(map[x], move)], shade[x] & 0xFFu);
}

} // namespace

#if defined(__SSE2__)

namespace {

inline __m128i texelsAt(const Uint32* block, const Uint16* map)
{
    const __m128i a = _mm_cvtsi32_si128(static_cast<int>(block[map[0]]));
    const __m128i b = _mm_cvtsi32_si128(static_cast<int>(block[map[1]]));
    const __m128i c = _mm_cvtsi32_si128(static_cast<int>(block[map[2]]));
    const __m128i d = _mm_cvtsi32_si128(static_cast<int>(block[map[3]]));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
}

} // namespace

// Eight pixels a step: the texels fetched one by one, the shading four at a
// time.
void shadeTunnelRow(Uint32* out, const Uint16* map, const Uint32* shade, const Uint32* block, int count)
{
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m128i first = texelsAt(block, map + x);
        const __m128i second = texelsAt(block, map + x + 4);
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shade + x));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shade + x + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), blendMultiplyFour(first, s0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), blendMultiplyFour(second, s1));
    }
    if (x < count)
        shadeTunnelRowPortable(out + x, map + x, shade + x, block, count - x);
}

void shadeTunnelRowMoved(Uint32* out, const Uint16* map, const Uint32* shade, const Uint32* texels, int count,
                         unsigned move)
{
    // paddb moves both bytes of eight entries at once, without carry from
    // the angle into the depth.
    const __m128i moves = _mm_set1_epi16(static_cast<short>(move & 0xFFFFu));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m128i e = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(map + x)), moves);
        const __m128i a = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(texels[_mm_extract_epi16(e, 0)])),
                                             _mm_cvtsi32_si128(static_cast<int>(texels[_mm_extract_epi16(e, 1)])));
        const __m128i b = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(texels[_mm_extract_epi16(e, 2)])),
                                             _mm_cvtsi32_si128(static_cast<int>(texels[_mm_extract_epi16(e, 3)])));
        const __m128i c = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(texels[_mm_extract_epi16(e, 4)])),
                                             _mm_cvtsi32_si128(static_cast<int>(texels[_mm_extract_epi16(e, 5)])));
        const __m128i d = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(texels[_mm_extract_epi16(e, 6)])),
                                             _mm_cvtsi32_si128(static_cast<int>(texels[_mm_extract_epi16(e, 7)])));
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shade + x));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shade + x + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), blendMultiplyFour(_mm_unpacklo_epi64(a, b), s0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), blendMultiplyFour(_mm_unpacklo_epi64(c, d), s1));
    }
    if (x < count)
        shadeTunnelRowMovedPortable(out + x, map + x, shade + x, texels, count - x, move);
}

#else

void shadeTunnelRow(Uint32* out, const Uint16* map, const Uint32* shade, const Uint32* block, int count)
{
    shadeTunnelRowPortable(out, map, shade, block, count);
}

void shadeTunnelRowMoved(Uint32* out, const Uint16* map, const Uint32* shade, const Uint32* texels, int count,
                         unsigned move)
{
    shadeTunnelRowMovedPortable(out, map, shade, texels, count, move);
}

#endif

void clampTunnelWindow(int* offsetX, int* offsetY)
{
    *offsetX = *offsetX < 0 ? 0 : (*offsetX > 320 ? 320 : *offsetX);
    *offsetY = *offsetY < 0 ? 0 : (*offsetY > 240 ? 240 : *offsetY);
}

namespace {

// The tests' switch to the handset's rows on a machine that has vector ones.
bool portableRows = false;

// The spans of every band, each drawn by row(out, map, shade, count).
template <class Row>
void drawSpans(const TunnelOpening& opening, int offsetX, int offsetY, Row row)
{
    SDL_Surface* screen = game.screen;
    const unsigned screenStride = screen->pitch / 4u;
    for (int b = 0; b < opening.bandCount; ++b) {
        const OpenBand& band = opening.band[b];
        const OpenSpan* first = opening.span + band.first;
        const OpenSpan* end = first + band.count;
        for (int sy = band.top; sy < band.bottom; ++sy) {
            const int start = TABLE_W * (offsetY + sy) + offsetX;
            const Uint16* map = game.tunnelMap + start;
            const Uint32* shade = game.tunnelShade + start;
            Uint32* out = static_cast<Uint32*>(screen->pixels) + static_cast<unsigned>(sy) * screenStride;
            for (const OpenSpan* span = first; span != end; ++span)
                row(out + span->left, map + span->left, shade + span->left, span->right - span->left);
        }
    }
}

} // namespace

namespace {

// The texture as the portable path keeps it between frames, split by
// channels so that a pixel needs no masks before its two multiplies:
// redBlue holds texel & 0xFF00FF, green the green byte. A pixel reads index
// map + 256 * ((stream + lift) & 255) + split, where split is the turn (or
// 256 for a turn of 0). Where angle + split passes 255, the carry moves the
// index one row down, so row R, column C of the kept texture holds the
// texel (C, R - lift - 1) for the columns C < split and (C, R - lift) for
// the rest, rows modulo 256. It has 512 rows, the lower 256 the same as the
// upper, so that the stream needs no copy. One step of the turn moves split
// by one and changes one column; split 256 with lift L is the same texture
// as split 0 with lift L + 1, so the turn wraps without a change.
struct KeptTexture {
    const SDL_Surface* texture;
    const void* pixels;
    int pitch;
    // 0 to 256, or -1 until built.
    int split;
    // 0 to 255.
    int lift;
};
KeptTexture kept = {nullptr, nullptr, 0, -1, 0};
// The texels, apart from the struct: GCC 12.2 at -O2 dropped the calls that
// update a column while the green bytes were a member beside split (its
// pure-function and modref analyses, together, took the update for one
// without effect).
const int HALF = TEXTURE_SIDE * TEXTURE_SIDE;
Uint32 keptRedBlue[2 * HALF];
Uint8 keptGreen[2 * HALF];

inline void keepTexel(int index, Uint32 t)
{
    keptRedBlue[index] = t & 0xFF00FFu;
    keptGreen[index] = static_cast<Uint8>(t >> 8);
    keptRedBlue[index + HALF] = t & 0xFF00FFu;
    keptGreen[index + HALF] = static_cast<Uint8>(t >> 8);
}

// The texture row that row r of the kept texture holds left of the split
// (above) or from it on.
inline const Uint32* sourceRow(int r, bool above)
{
    const SDL_Surface* texture = game.texture;
    const unsigned row = static_cast<unsigned>(r - kept.lift - (above ? 1 : 0)) & 0xFFu;
    return static_cast<const Uint32*>(texture->pixels) + row * (texture->pitch / 4u);
}

void keepColumn(int c)
{
    // Read once: every byte stored might alias them.
    const SDL_Surface* texture = game.texture;
    const Uint32* texels = static_cast<const Uint32*>(texture->pixels) + c;
    const unsigned stride = texture->pitch / 4u;
    const unsigned first = static_cast<unsigned>(-kept.lift - (c < kept.split ? 1 : 0));
    for (int r = 0; r < TEXTURE_SIDE; ++r)
        keepTexel(TEXTURE_SIDE * r + c, texels[((first + static_cast<unsigned>(r)) & 0xFFu) * stride]);
}

void keepAll()
{
    for (int r = 0; r < TEXTURE_SIDE; ++r) {
        const Uint32* above = sourceRow(r, true);
        const Uint32* here = sourceRow(r, false);
        for (int c = 0; c < kept.split; ++c)
            keepTexel(TEXTURE_SIDE * r + c, above[c]);
        for (int c = kept.split; c < TEXTURE_SIDE; ++c)
            keepTexel(TEXTURE_SIDE * r + c, here[c]);
    }
}

__attribute__((noinline)) void keepTexture(int turn)
{
    const SDL_Surface* texture = game.texture;
    if (kept.split < 0 || kept.texture != texture || kept.pixels != texture->pixels || kept.pitch != texture->pitch) {
        kept.texture = texture;
        kept.pixels = texture->pixels;
        kept.pitch = texture->pitch;
        kept.split = turn;
        kept.lift = 0;
        keepAll();
        return;
    }
    // Step by step the shorter way round: a frame usually moves the turn by
    // one step or none. A long way (a jump in time) is rebuilt row by row.
    const int ahead = (turn - kept.split) & 0xFF;
    if (ahead > 64 && ahead < TEXTURE_SIDE - 64) {
        kept.split = turn;
        kept.lift = 0;
        keepAll();
    } else if (ahead <= 128) {
        for (int step = 0; step < ahead; ++step) {
            if (kept.split == TEXTURE_SIDE) {
                kept.split = 0;
                kept.lift = (kept.lift + 1) & 0xFF;
            }
            ++kept.split;
            keepColumn(kept.split - 1);
        }
    } else {
        for (int step = 0; step < TEXTURE_SIDE - ahead; ++step) {
            if (kept.split == 0) {
                kept.split = TEXTURE_SIDE;
                kept.lift = (kept.lift + TEXTURE_SIDE - 1) & 0xFF;
            }
            --kept.split;
            keepColumn(kept.split);
        }
    }
}

// out[x] = blendMultiply(texel, shade[x]) for the texel the kept texture
// holds at map[x]: ((r, b) * g and gr * g, each channel's product's high byte).
void shadeTunnelRowKept(Uint32* out, const Uint16* map, const Uint32* shade, const Uint32* redBlue, const Uint8* green,
                        int count)
{
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        for (int i = 0; i < 8; ++i) {
            const Uint32 g = shade[x + i] & 0xFFu;
            const unsigned e = map[x + i];
            out[x + i] = (((redBlue[e] * g) >> 8) & 0xFF00FFu) | ((green[e] * g) & 0xFF00u);
        }
    }
    for (; x < count; ++x) {
        const Uint32 g = shade[x] & 0xFFu;
        const unsigned e = map[x];
        out[x] = (((redBlue[e] * g) >> 8) & 0xFF00FFu) | ((green[e] * g) & 0xFF00u);
    }
}

// Kept apart from drawTunnelOpening so that the other rows' loops there
// keep their registers.
__attribute__((noinline)) void drawKeptOpening(int time, int offsetX, int offsetY, const TunnelOpening& opening)
{
    // The kept texture, brought up to the time's turn; the stream only picks
    // where the rows are read from.
    const int turn = static_cast<int>(static_cast<unsigned>(time / 32) & 0xFFu);
    const unsigned stream = static_cast<unsigned>(time / 16) & 0xFFu;
    keepTexture(turn);
    const unsigned start =
        TEXTURE_SIDE * ((stream + static_cast<unsigned>(kept.lift)) & 0xFFu) + static_cast<unsigned>(kept.split);
    const Uint32* redBlue = keptRedBlue + start;
    const Uint8* green = keptGreen + start;
    drawSpans(opening, offsetX, offsetY, [=](Uint32* out, const Uint16* map, const Uint32* shade, int count) {
        shadeTunnelRowKept(out, map, shade, redBlue, green, count);
    });
}

} // namespace

void forgetTunnelTexture()
{
    kept.split = -1;
}

void usePortableTunnel(bool portable)
{
    portableRows = portable;
}

namespace {

// The three ways of drawing the tunnel's rows.
enum TunnelRows {
    // Each entry moved on by the time in the row itself, reading the
    // texture's own rows (vector registers, rows 256 pixels apart).
    ROWS_MOVED,
    // The texture moved on by the time once for the whole frame, so that
    // each pixel's texel is the one its map entry names (vector registers).
    ROWS_SHIFTED,
    // The texture kept between frames and brought up to each frame's time:
    // the portable rows, the handset's.
    ROWS_KEPT,
};

int bandWidth(const TunnelOpening& opening, const OpenBand& band)
{
    int width = 0;
    for (int i = band.first; i < band.first + band.count; ++i)
        width += opening.span[i].right - opening.span[i].left;
    return width;
}

// The one spot that picks the path: the rows, and what they need to know
// of the opening.
#if defined(__SSE2__)

// The pixels the opening shows.
int countOpenPixels(const TunnelOpening& opening)
{
    int pixels = 0;
    for (int b = 0; b < opening.bandCount; ++b) {
        const OpenBand& band = opening.band[b];
        pixels += bandWidth(opening, band) * (band.bottom - band.top);
    }
    return pixels;
}

// Moving each entry costs each pixel a little, so that over most of the
// screen the shifted copy costs less.
TunnelRows pickTunnelRows(int pixels)
{
    if (portableRows)
        return ROWS_KEPT;
    if (game.texture->pitch == TEXTURE_SIDE * 4 && 3 * pixels <= 2 * FRAME_W * FRAME_H)
        return ROWS_MOVED;
    return ROWS_SHIFTED;
}

#else

// The kept rows need to know only whether the opening shows any pixel: 1
// at the first band that shows some, else 0.
int countOpenPixels(const TunnelOpening& opening)
{
    for (int b = 0; b < opening.bandCount; ++b) {
        const OpenBand& band = opening.band[b];
        if (bandWidth(opening, band) * (band.bottom - band.top) != 0)
            return 1;
    }
    return 0;
}

TunnelRows pickTunnelRows(int)
{
    return ROWS_KEPT;
}

#endif

} // namespace

void drawTunnelOpening(int time, int offsetX, int offsetY, const TunnelOpening& opening)
{
    // A board over the whole screen leaves nothing to draw, not even the
    // moved texture.
    const int pixels = countOpenPixels(opening);
    if (pixels == 0)
        return;
    clampTunnelWindow(&offsetX, &offsetY);
    switch (pickTunnelRows(pixels)) {
    case ROWS_MOVED: {
        const Uint32* texels = static_cast<const Uint32*>(game.texture->pixels);
        const unsigned move =
            (static_cast<unsigned>(time / 16) & 0xFFu) << 8 | (static_cast<unsigned>(time / 32) & 0xFFu);
        drawSpans(opening, offsetX, offsetY, [=](Uint32* out, const Uint16* map, const Uint32* shade, int count) {
            shadeTunnelRowMoved(out, map, shade, texels, count, move);
        });
        break;
    }
    case ROWS_SHIFTED: {
        static Uint32 block[TEXTURE_SIDE * TEXTURE_SIDE];
        shiftTunnelTexture(block, time);
        drawSpans(opening, offsetX, offsetY, [](Uint32* out, const Uint16* map, const Uint32* shade, int count) {
            shadeTunnelRow(out, map, shade, block, count);
        });
        break;
    }
    case ROWS_KEPT: drawKeptOpening(time, offsetX, offsetY, opening); break;
    }
}

void drawTunnel(int time, int offsetX, int offsetY)
{
    TunnelOpening whole;
    openWholeScreen(&whole);
    drawTunnelOpening(time, offsetX, offsetY, whole);
}
