#include "font.h"

#include "../game/game.h"
#include "pixels.h"

namespace {

const int GLYPH_SLOTS = 256;

inline const Uint32* fontRow(const SDL_Surface* font, int row)
{
    return static_cast<const Uint32*>(font->pixels) + static_cast<unsigned>(row) * (font->pitch / 4u);
}

// Each mode blends one pixel of ink into the pixel under it.
struct Average {
    static Uint32 put(Uint32 ink, Uint32 under) { return blendAverage(ink, under); }
};
struct AddSaturate {
    static Uint32 put(Uint32 ink, Uint32 under) { return blendAddSaturate(ink, under); }
};
struct Shadow {
    static Uint32 put(Uint32 ink, Uint32 under)
    {
        // Grey ink, the usual kind, darkens all three channels by one
        // factor: two multiplies in place of three.
        if ((((ink >> 8) ^ ink) & 0xFFFFu) == 0)
            return multiplyGrey(under, 255u - (ink & 0xFFu));
        return blendMultiply(ink ^ 0xFFFFFFu, under);
    }
};
// The shadow of a glyph whose ink is all grey.
struct ShadowGrey {
    static Uint32 put(Uint32 ink, Uint32 under) { return multiplyGrey(under, 255u - (ink & 0xFFu)); }
};
struct Copy {
    static Uint32 put(Uint32 ink, Uint32) { return ink; }
};

// The portable row: one pixel a step; where a word has no ink the screen
// keeps its pixel.
template <class Mode>
inline void blendRowByPixel(const Uint32* ink, Uint32* out, int j, int end)
{
    for (; j < end; ++j) {
        const Uint32 g = ink[j];
        if (g != 0)
            out[j] = Mode::put(g, out[j]);
    }
}

#if defined(__SSE2__)

// With vector registers the two modes that text uses also blend four pixels
// side by side (the shadow's grey and plain kinds alike).
template <class Mode>
struct FourPixels {
    static const bool EXIST = false;
};
template <>
struct FourPixels<Average> {
    static const bool EXIST = true;
    static __m128i put(__m128i ink, __m128i under)
    {
        // The average rounded up, less the half that rounding added:
        // (a + b) / 2 per channel, with bits 24-31 cleared.
        const __m128i up = _mm_avg_epu8(ink, under);
        const __m128i odd = _mm_and_si128(_mm_xor_si128(ink, under), _mm_set1_epi8(1));
        return _mm_and_si128(_mm_sub_epi8(up, odd), _mm_set1_epi32(0xFFFFFF));
    }
};
template <>
struct FourPixels<Shadow> {
    static const bool EXIST = true;
    static __m128i put(__m128i ink, __m128i under)
    {
        // (ink ^ 0xFFFFFF) with its top byte cleared, as the blend wants.
        return blendMultiplyFour(under, _mm_andnot_si128(ink, _mm_set1_epi32(0xFFFFFF)));
    }
};
template <>
struct FourPixels<ShadowGrey> : FourPixels<Shadow> {
};

// The vector row: four pixels a step over the glyph's whole width, which
// goes faster than trimming it to the ink, then the rest one by one.
template <class Mode>
inline void blendRow(const Uint32* ink, Uint32* out, int j, int end)
{
    if constexpr (FourPixels<Mode>::EXIST) {
        for (; j + 4 <= end; j += 4) {
            const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ink + j));
            const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + j));
            const __m128i blank = _mm_cmpeq_epi32(g, _mm_setzero_si128());
            const __m128i blended = FourPixels<Mode>::put(g, under);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                             _mm_or_si128(_mm_and_si128(blank, under), _mm_andnot_si128(blank, blended)));
        }
    }
    blendRowByPixel<Mode>(ink, out, j, end);
}

// Rows four pixels a step skip no columns.
template <class Mode>
constexpr bool trimsRows()
{
    return !FourPixels<Mode>::EXIST;
}

#else

template <class Mode>
inline void blendRow(const Uint32* ink, Uint32* out, int j, int end)
{
    blendRowByPixel<Mode>(ink, out, j, end);
}

template <class Mode>
constexpr bool trimsRows()
{
    return true;
}

#endif

// Where each glyph cell holds ink, found while the glyphs are measured: the
// font is read for its metrics once, and drawing then skips the rows above
// and below a glyph and, in each row, the columns left and right of its ink.
// Kept with the font they were found in; another font, or one of cells
// larger than the table, is drawn in full until it is measured.
const int MAX_CELL = 64;
struct GlyphInk {
    const SDL_Surface* font;
    const void* pixels;
    int w, h, pitch;
    Uint8 top[GLYPH_SLOTS], bottom[GLYPH_SLOTS];
    // Ink columns left[k][r] .. end[k][r] - 1 of row r of cell k.
    Uint8 left[GLYPH_SLOTS][MAX_CELL], end[GLYPH_SLOTS][MAX_CELL];
    // Every ink pixel of the cell is grey.
    bool grey[GLYPH_SLOTS];
};
GlyphInk glyphInk;

bool inkKnown(const SDL_Surface* font)
{
    return glyphInk.font == font && glyphInk.pixels == font->pixels && glyphInk.w == font->w && glyphInk.h == font->h &&
        glyphInk.pitch == font->pitch;
}

// One glyph's visible rows and columns; the mode is fixed per call so the
// inner loop is one word test and, for ink, one blend.
template <class Mode>
void blitGlyph(const SDL_Surface* font, int k, int x, int y, int rowFirst, int rowEnd, int colFirst, int colEnd,
               bool known)
{
    SDL_Surface* screen = game.screen;
    const unsigned fontStride = font->pitch / 4u;
    const unsigned screenStride = screen->pitch / 4u;
    const Uint32* ink = fontRow(font, k * font->w + rowFirst) + game.glyphLeft[k] + colFirst;
    Uint32* out =
        static_cast<Uint32*>(screen->pixels) + static_cast<unsigned>(y + rowFirst) * screenStride + (x + colFirst);
    const int count = colEnd - colFirst;
    // The row's ink columns, counted from the first drawn column.
    const bool trim = known && trimsRows<Mode>();
    const int from = game.glyphLeft[k] + colFirst;
    for (int r = rowFirst; r < rowEnd; ++r, ink += fontStride, out += screenStride) {
        int j = 0;
        int end = count;
        if (trim) {
            j = glyphInk.left[k][r] - from;
            if (j < 0)
                j = 0;
            if (glyphInk.end[k][r] - from < end)
                end = glyphInk.end[k][r] - from;
        }
        blendRow<Mode>(ink, out, j, end);
    }
}

} // namespace

void measureGlyphs()
{
    SDL_Surface* font = game.font;
    const bool lock = mustLockNow(font);
    if (lock && SDL_LockSurface(font) < 0)
        return;
    const int w = font->w;
    int cells = font->h / w;
    // The tables have 256 slots; cells past them could never be addressed.
    if (cells > GLYPH_SLOTS)
        cells = GLYPH_SLOTS;
    glyphInk.font = nullptr;
    const bool table = w <= MAX_CELL;
    for (int k = 0; k < cells; ++k) {
        int left = w;
        int right = 0;
        int top = w;
        int bottom = 0;
        bool grey = true;
        for (int r = 0; r < w; ++r) {
            const Uint32* row = fontRow(font, k * w + r);
            int rowLeft = w;
            int rowEnd = 0;
            for (int col = 0; col < w; ++col) {
                const Uint32 ink = row[col];
                if (ink != 0) {
                    if (col < left)
                        left = col;
                    if (col > right)
                        right = col;
                    if (r < top)
                        top = r;
                    bottom = r + 1;
                    if (col < rowLeft)
                        rowLeft = col;
                    rowEnd = col + 1;
                    grey = grey && (((ink >> 8) ^ ink) & 0xFFFFu) == 0;
                }
            }
            if (table) {
                glyphInk.left[k][r] = static_cast<Uint8>(rowLeft < rowEnd ? rowLeft : 0);
                glyphInk.end[k][r] = static_cast<Uint8>(rowEnd);
            }
        }
        if (table) {
            glyphInk.top[k] = static_cast<Uint8>(top < bottom ? top : 0);
            glyphInk.bottom[k] = static_cast<Uint8>(bottom);
            glyphInk.grey[k] = grey;
        }
        if (left > right) {
            // A cell without ink is an invisible glyph that keeps the pen still.
            left = 0;
            right = 0;
        }
        game.glyphLeft[k] = left;
        game.glyphWidth[k] = right - left;
    }
    if (table) {
        // Slots past the strip keep nothing of an earlier font.
        for (int k = cells; k < GLYPH_SLOTS; ++k) {
            glyphInk.top[k] = 0;
            glyphInk.bottom[k] = 0;
            glyphInk.grey[k] = false;
        }
        glyphInk.font = font;
        glyphInk.pixels = font->pixels;
        glyphInk.w = font->w;
        glyphInk.h = font->h;
        glyphInk.pitch = font->pitch;
    }
    if (lock)
        SDL_UnlockSurface(font);
}

void drawGlyph(int x, int y, int ch, int mode)
{
    // Space only moves the pen; codes below it (line ends a title may keep)
    // have no glyph.
    if (ch <= 32)
        return;
    const int k = ch - 33;
    SDL_Surface* font = game.font;
    const int w = font->w;
    const int width = game.glyphWidth[k];
    // Clip to the frame so that a long title cannot write past the screen.
    int rowFirst = y < 0 ? -y : 0;
    int rowEnd = y > FRAME_H - w ? FRAME_H - y : w;
    const bool known = inkKnown(font);
    if (known) {
        if (rowFirst < glyphInk.top[k])
            rowFirst = glyphInk.top[k];
        if (rowEnd > glyphInk.bottom[k])
            rowEnd = glyphInk.bottom[k];
    }
    const int colFirst = x < 0 ? -x : 0;
    const int colEnd = x > FRAME_W - width ? FRAME_W - x : width;
    if (rowFirst >= rowEnd || colFirst >= colEnd)
        return;
    const bool lock = mustLockNow(font);
    if (lock && SDL_LockSurface(font) < 0)
        return;
    switch (mode) {
    case GLYPH_AVERAGE: blitGlyph<Average>(font, k, x, y, rowFirst, rowEnd, colFirst, colEnd, known); break;
    case GLYPH_ADD: blitGlyph<AddSaturate>(font, k, x, y, rowFirst, rowEnd, colFirst, colEnd, known); break;
    case GLYPH_SHADOW:
        if (known && glyphInk.grey[k])
            blitGlyph<ShadowGrey>(font, k, x, y, rowFirst, rowEnd, colFirst, colEnd, known);
        else
            blitGlyph<Shadow>(font, k, x, y, rowFirst, rowEnd, colFirst, colEnd, known);
        break;
    default: blitGlyph<Copy>(font, k, x, y, rowFirst, rowEnd, colFirst, colEnd, known); break;
    }
    if (lock)
        SDL_UnlockSurface(font);
}

void drawText(int x, int y, const char* text)
{
    const int halfCell = game.font->w / 2;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const int code = *p;
        drawGlyph(x + 1, y + 1, code, GLYPH_SHADOW);
        drawGlyph(x, y, code, GLYPH_AVERAGE);
        if (code == 32)
            x += halfCell;
        else if (code > 32)
            x += game.glyphWidth[code - 33];
    }
}
