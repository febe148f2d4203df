// Pixels, blends and the two primitives that write the screen.
#ifndef ROLLAWAY_PIXELS_H
#define ROLLAWAY_PIXELS_H

#include "SDL.h"

#include "../game/game.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The blends work per 8-bit channel on packed 0x00RRGGBB words and leave
// bits 24-31 clear. They are defined here so that the pixel loops that call
// them per pixel (text, tunnel) compile them in place.

inline Uint32 blendAverage(Uint32 a, Uint32 b)
{
    // a + b = 2 (a & b) + (a ^ b) per channel, so the halved sum is the
    // common bits plus half the differing ones; the mask keeps each
    // channel's low bit from shifting into the channel below.
    return (a & b & 0xFFFFFFu) + (((a ^ b) & 0xFEFEFEu) >> 1);
}

inline Uint32 blendMultiply(Uint32 a, Uint32 b)
{
    const Uint32 red = (((a >> 16) & 0xFFu) * ((b >> 16) & 0xFFu)) << 8;
    const Uint32 green = ((a >> 8) & 0xFFu) * ((b >> 8) & 0xFFu);
    const Uint32 blue = (a & 0xFFu) * (b & 0xFFu) >> 8;
    return (red & 0xFF0000u) | (green & 0xFF00u) | blue;
}

// blendMultiply(t, g * 0x010101) for a grey g of 0..255, with two multiplies
// in place of three. With r, gr, b the channels of t, (t & 0xFF00FF) * g =
// r*g * 2^16 + b*g: b*g <= 255 * 255 < 2^16 keeps the two products apart and
// the sum below 2^32, so bits 24..31 hold r*g / 256 and bits 8..15 b*g / 256,
// both truncated. (t & 0xFF00) * g = gr*g * 2^8, whose bits 16..23 hold
// gr*g / 256. Kept by their masks, the three bytes sit one byte above their
// places and one shift puts them there, with bits 24..31 clear.
inline Uint32 multiplyGrey(Uint32 t, Uint32 g)
{
    return ((((t & 0xFF00FFu) * g) & 0xFF00FF00u) | (((t & 0xFF00u) * g) & 0xFF0000u)) >> 8;
}

#if defined(__SSE2__)
// blendMultiply of four pixels at once, where the s pixels have bits 24-31
// clear: each t channel c goes to the high byte of a 16-bit lane and each s
// channel to the low byte of another, so the high half of their product,
// (c * 256 * s) >> 16, is exactly c * s / 256 truncated, and at most 254 it
// packs back into a byte. The top byte of s is 0, and so is the product's.
inline __m128i blendMultiplyFourHigh(__m128i t, __m128i s)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, t), _mm_unpacklo_epi8(s, zero));
    const __m128i high = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, t), _mm_unpackhi_epi8(s, zero));
    return _mm_packus_epi16(low, high);
}

// The same with both channels in the low bytes: c * s <= 255 * 255 fits in
// 16 bits, so the low half of the product shifted down by 8 gives the same
// bits. WebAssembly SIMD has no 16-bit high multiply (the high form becomes
// two widening multiplies and a shuffle there); SSE2 does it in one.
inline __m128i blendMultiplyFourLow(__m128i t, __m128i s)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(s, zero)), 8);
    const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(s, zero)), 8);
    return _mm_packus_epi16(low, high);
}

inline __m128i blendMultiplyFour(__m128i t, __m128i s)
{
#if defined(__wasm_simd128__)
    return blendMultiplyFourLow(t, s);
#else
    return blendMultiplyFourHigh(t, s);
#endif
}
#endif

inline Uint32 blendAddSaturate(Uint32 a, Uint32 b)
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

// Filled disc in the screen; the caller holds the screen locked.
void fillCircle(int cx, int cy, int r, Uint32 color);
// The same disc, each pixel half the colour and half what was under it.
void blendCircle(int cx, int cy, int r, Uint32 color);
// Copies tile `index` of the tile sheet to the screen; the caller holds the screen locked.
void drawTile(int x, int y, int index);

// A surface its platform holds locked from the start for as long as it
// lives (the browser's screen and images, whose memory is the game's only
// while locked): locking it again cannot fail and changes nothing.
void keepLocked(SDL_Surface* surface);
// The platform lets go of a surface it kept locked (before freeing it).
void endKeptLock(SDL_Surface* surface);
bool lockKept(const SDL_Surface* surface);

// SDL's must-lock test, less the surfaces kept locked: true when drawing
// must lock the surface, and the lock may fail.
inline bool mustLockNow(const SDL_Surface* surface)
{
    return SDL_MUSTLOCK(surface) && !lockKept(surface);
}

// True when a tile at (x, y) would show no pixel of the 320x240 frame: the
// one test that rejects a tile off the screen.
inline bool tileOutsideFrame(int x, int y)
{
    return x <= -CELL_SIZE || x >= FRAME_W || y <= -CELL_SIZE || y >= FRAME_H;
}

// Where a cell's tile lies on screen along one axis, as the board is drawn:
// trunc(cell * 32 + camera). The board and the tunnel's opening both place
// tiles by it, so what the opening leaves out is what the tiles cover.
inline int tilePlace(int cell, float camera)
{
    return static_cast<int>(static_cast<float>(cell * CELL_SIZE) + camera);
}

#endif
