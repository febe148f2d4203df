#include "pixels.h"

#include <cmath>
#include <cstring>

#include "../app/game.h"

namespace {

// Everything is drawn into the fixed 320x240 frame, whatever the surface size.
const int FRAME_W = 320;
const int FRAME_H = 240;

inline Uint32* rowOf(SDL_Surface* surface, int y)
{
    return static_cast<Uint32*>(surface->pixels) + static_cast<unsigned>(y) * (surface->pitch / 4u);
}

} // namespace

Uint32 blendAverage(Uint32 a, Uint32 b)
{
    // Halve each channel before adding so nothing carries into the next one;
    // the two dropped low bits count only when both are set.
    return ((a & 0xFEFEFEu) >> 1) + ((b & 0xFEFEFEu) >> 1) + (a & b & 0x010101u);
}

Uint32 blendMultiply(Uint32 a, Uint32 b)
{
    const Uint32 red = (((a >> 16) & 0xFFu) * ((b >> 16) & 0xFFu)) << 8;
    const Uint32 green = ((a >> 8) & 0xFFu) * ((b >> 8) & 0xFFu);
    const Uint32 blue = (a & 0xFFu) * (b & 0xFFu) >> 8;
    return (red & 0xFF0000u) | (green & 0xFF00u) | blue;
}

Uint32 blendAddSaturate(Uint32 a, Uint32 b)
{
    // Red and blue add side by side with a spare bit above each; a set spare
    // bit turns its channel into 0xFF.
    Uint32 redBlue = (a & 0xFF00FFu) + (b & 0xFF00FFu);
    Uint32 carry = redBlue & 0x1000100u;
    redBlue = (redBlue | (carry - (carry >> 8))) & 0xFF00FFu;
    Uint32 green = (a & 0xFF00u) + (b & 0xFF00u);
    carry = green & 0x10000u;
    green = (green | (carry - (carry >> 8))) & 0xFF00u;
    return redBlue | green;
}

void fillCircle(int cx, int cy, int r, Uint32 color)
{
    if (r <= 0)
        return;
    // Row i = 0 always has half-width 0, so only rows cy-r+1 .. cy+r-1 can
    // show; visit just those that lie in the frame. Wide types keep any
    // centre and radius free of overflow.
    const long long radius = r;
    long long first = static_cast<long long>(cy) - radius + 1;
    long long last = static_cast<long long>(cy) + radius - 1;
    if (first < 0)
        first = 0;
    if (last > FRAME_H - 1)
        last = FRAME_H - 1;
    for (long long y = first; y <= last; ++y) {
        const long long i = y - cy + radius;
        const long long rest = radius - i;
        const long long h = static_cast<long long>(std::sqrt(static_cast<double>(radius * radius - rest * rest)));
        long long left = cx - h;
        long long width = 2 * h;
        if (left < 0) {
            width += left;
            left = 0;
        }
        if (left + width >= FRAME_W)
            width = FRAME_W - left;
        if (width <= 0)
            continue;
        Uint32* out = rowOf(game.screen, static_cast<int>(y)) + left;
        for (long long k = 0; k < width; ++k)
            out[k] = color;
    }
}

void drawTile(int x, int y, int index)
{
    SDL_Surface* sheet = game.tileSheet;
    const bool lock = SDL_MUSTLOCK(sheet);
    if (lock && SDL_LockSurface(sheet) < 0)
        return;
    // The column clip is the same for every row.
    int dx = x;
    int sx = 0;
    int width = 32;
    if (x < 0) {
        width = 32 + x;
        sx = -x;
        dx = 0;
    }
    if (dx >= FRAME_W - width) // dx + width >= 320, kept free of overflow
        width = FRAME_W - dx;
    if (width > 0) {
        for (int i = 0; i < 32; ++i) {
            const int sy = y + i;
            if (sy < 0 || sy > FRAME_H - 1)
                continue;
            const Uint32* from = rowOf(sheet, 32 * index + i) + sx;
            std::memcpy(rowOf(game.screen, sy) + dx, from, static_cast<size_t>(width) * 4);
        }
    }
    if (lock)
        SDL_UnlockSurface(sheet);
}
