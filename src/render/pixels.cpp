#include "pixels.h"

#include <cmath>
#include <cstring>

#include "../game/game.h"

namespace {

inline Uint32* rowOf(SDL_Surface* surface, int y)
{
    return static_cast<Uint32*>(surface->pixels) + static_cast<unsigned>(y) * (surface->pitch / 4u);
}

// Only the screen and the three images are ever kept.
const int KEPT_MAX = 8;
const SDL_Surface* kept[KEPT_MAX];
int keptCount = 0;

} // namespace

void keepLocked(SDL_Surface* surface)
{
    if (surface && !lockKept(surface) && keptCount < KEPT_MAX)
        kept[keptCount++] = surface;
}

void endKeptLock(SDL_Surface* surface)
{
    for (int i = 0; i < keptCount; ++i)
        if (kept[i] == surface) {
            kept[i] = kept[--keptCount];
            return;
        }
}

bool lockKept(const SDL_Surface* surface)
{
    for (int i = 0; i < keptCount; ++i)
        if (kept[i] == surface)
            return true;
    return false;
}

namespace {

// Calls paint(out, width) for each row's span of the disc that lies in the
// frame; fillCircle and blendCircle differ only in what they write there.
template <typename Paint>
inline void forEachCircleSpan(int cx, int cy, int r, Paint paint)
{
    if (r <= 0)
        return;
    // No row is wider than cx - r .. cx + r - 1: a disc wholly left or right
    // of the frame draws nothing, and needs no square root to know it.
    if (static_cast<long long>(cx) + r <= 0 || static_cast<long long>(cx) - r >= FRAME_W)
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
        paint(rowOf(game.screen, static_cast<int>(y)) + left, width);
    }
}

} // namespace

void fillCircle(int cx, int cy, int r, Uint32 color)
{
    forEachCircleSpan(cx, cy, r, [color](Uint32* out, long long width) {
        for (long long k = 0; k < width; ++k)
            out[k] = color;
    });
}

void blendCircle(int cx, int cy, int r, Uint32 color)
{
    // Each pixel averaged with what is under it.
    forEachCircleSpan(cx, cy, r, [color](Uint32* out, long long width) {
        for (long long k = 0; k < width; ++k)
            out[k] = blendAverage(out[k], color);
    });
}

void drawTile(int x, int y, int index)
{
    // Off the frame nothing is read or written; the test also keeps the
    // clipping below free of overflow at any position.
    if (tileOutsideFrame(x, y))
        return;
    SDL_Surface* sheet = game.tileSheet;
    const bool lock = mustLockNow(sheet);
    if (lock && SDL_LockSurface(sheet) < 0)
        return;
    // The clip is the same for every row: columns from the left edge,
    // rows from the top and bottom.
    int dx = x;
    int sx = 0;
    int width = CELL_SIZE;
    if (x < 0) {
        width = CELL_SIZE + x;
        sx = -x;
        dx = 0;
    }
    if (dx + width >= FRAME_W)
        width = FRAME_W - dx;
    const int first = y < 0 ? -y : 0;
    const int end = y > FRAME_H - CELL_SIZE ? FRAME_H - y : CELL_SIZE;
    const Uint32* from = rowOf(sheet, CELL_SIZE * index + first) + sx;
    const unsigned fromStride = sheet->pitch / 4u;
    Uint32* to = rowOf(game.screen, y + first) + dx;
    const unsigned toStride = game.screen->pitch / 4u;
    if (width == CELL_SIZE) {
        // Whole rows: a fixed run of words the compiler copies in place,
        // with no test for overlap (the sheet is never the screen).
        for (int i = first; i < end; ++i, from += fromStride, to += toStride)
            std::memcpy(to, from, CELL_SIZE * 4);
    } else {
        for (int i = first; i < end; ++i, from += fromStride, to += toStride)
            std::memcpy(to, from, static_cast<size_t>(width) * 4);
    }
    if (lock)
        SDL_UnlockSurface(sheet);
}
