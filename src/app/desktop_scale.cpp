/*
 * Enlarges the frame row by row: a row is converted to the output's channel layout if that
 * differs, widened into the first output row of its block, and that row is then copied for the
 * rest. Converting before widening handles each frame pixel once, whatever the scale. Widening
 * goes by scale to a fixed-size routine, with SSE2 versions for 2 to 4 where available, or to a
 * plain loop. Nothing here clips or locks.
 */
#include "desktop_scale.h"

#include <cstring>

#include "../game/game.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One frame row widened: every pixel written N times.
template <int N>
void widenRow(const Uint32* in, Uint32* out)
{
    for (int x = 0; x < FRAME_W; ++x, out += N) {
        const Uint32 p = in[x];
        for (int k = 0; k < N; ++k)
            out[k] = p;
    }
}

#if defined(__SSE2__)

// Four pixels at a time, each repeated by one shuffle per output register.
inline __m128i load(const Uint32* in)
{
    // The unaligned forms are needed, as neither a row's start nor left is bound to a 16-byte
    // boundary.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
}

inline void store(Uint32* out, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
}

template <>
void widenRow<2>(const Uint32* in, Uint32* out)
{
    // Pixels a b c d become a a b b and c c d d. Four are read per step, so FRAME_W must be a
    // multiple of 4.
    for (int x = 0; x < FRAME_W; x += 4, out += 8) {
        const __m128i p = load(in + x);
        store(out, _mm_unpacklo_epi32(p, p));
        store(out + 4, _mm_unpackhi_epi32(p, p));
    }
}

template <>
void widenRow<3>(const Uint32* in, Uint32* out)
{
    for (int x = 0; x < FRAME_W; x += 4, out += 12) {
        const __m128i p = load(in + x);
        // _MM_SHUFFLE names the last pixel first: (1, 0, 0, 0) stores a a a b, followed by b b c c
        // and c d d d.
        store(out, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 0, 0)));
        store(out + 4, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 1, 1)));
        store(out + 8, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2)));
    }
}

template <>
void widenRow<4>(const Uint32* in, Uint32* out)
{
    for (int x = 0; x < FRAME_W; x += 4, out += 16) {
        const __m128i p = load(in + x);
        store(out, _mm_shuffle_epi32(p, _MM_SHUFFLE(0, 0, 0, 0)));
        store(out + 4, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 1, 1, 1)));
        store(out + 8, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 2, 2)));
        store(out + 12, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 3)));
    }
}

#endif

void widenRowBy(const Uint32* in, Uint32* out, int scale)
{
    switch (scale) {
    case 1: std::memcpy(out, in, FRAME_W * sizeof(Uint32)); break;
    case 2: widenRow<2>(in, out); break;
    case 3: widenRow<3>(in, out); break;
    case 4: widenRow<4>(in, out); break;
    case 5: widenRow<5>(in, out); break;
    case 6: widenRow<6>(in, out); break;
    default:
        for (int x = 0; x < FRAME_W; ++x, out += scale)
            for (int k = 0; k < scale; ++k)
                out[k] = in[x];
        break;
    }
}

// A frame row in another 32-bit layout of the same 8-bit channels.
void convertRow(const Uint32* in, Uint32* out, const SDL_PixelFormat* format)
{
    for (int x = 0; x < FRAME_W; ++x) {
        const Uint32 p = in[x];
        // Each channel drops its Rloss, Gloss or Bloss low bits, then moves to its place. With no
        // loss and red and blue swapped, 0x112233 becomes 0x332211.
        out[x] = ((p >> 16 & 0xFFu) >> format->Rloss << format->Rshift) |
            ((p >> 8 & 0xFFu) >> format->Gloss << format->Gshift) | ((p & 0xFFu) >> format->Bloss << format->Bshift);
    }
}

} // namespace

void scaleFrame(const SDL_Surface* frame, SDL_Surface* out, int scale, int left, int top)
{
    const SDL_PixelFormat* format = out->format;
    const bool sameLayout = format->Rmask == 0xFF0000u && format->Gmask == 0xFF00u && format->Bmask == 0xFFu;
    // Only the block's own width, 3840 bytes for 320 pixels at scale 3, so the copies leave pixels
    // beside it alone.
    const size_t rowBytes = static_cast<size_t>(FRAME_W) * static_cast<size_t>(scale) * sizeof(Uint32);
    Uint32 converted[FRAME_W];
    for (int y = 0; y < FRAME_H; ++y) {
        const Uint32* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(frame->pixels) + y * frame->pitch);
        if (!sameLayout) {
            convertRow(in, converted, format);
            in = converted;
        }
        // Pitch counts bytes, hence the byte pointer and 4 per pixel of left. At scale 3 and top
        // 10, frame row 2 starts at output row 16.
        Uint8* first = static_cast<Uint8*>(out->pixels) + (top + y * scale) * out->pitch + left * 4;
        widenRowBy(in, reinterpret_cast<Uint32*>(first), scale);
        // The other rows of the block are copies of the first.
        for (int k = 1; k < scale; ++k)
            std::memcpy(first + k * out->pitch, first, rowBytes);
    }
}
