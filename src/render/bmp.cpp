#include "bmp.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const size_t FILE_HEADER = 14;
const Uint32 INFO_HEADER = 40;
// SDL's bounds on a surface it makes: the page holds images to them too.
const Sint32 WIDTH_LIMIT = 16384;
const Sint32 HEIGHT_LIMIT = 65536;

// SDL's words for a file that ends early.
const char* const CUT_SHORT = "Error reading from datastream";

Uint32 little16(const unsigned char* at)
{
    return static_cast<Uint32>(at[0]) | static_cast<Uint32>(at[1]) << 8;
}

Uint32 little32(const unsigned char* at)
{
    return little16(at) | little16(at + 2) << 16;
}

SDL_Surface* refuse(char (&reason)[BMP_REASON_SIZE], const char* why)
{
    std::snprintf(reason, BMP_REASON_SIZE, "%s", why);
    return nullptr;
}

} // namespace

SDL_Surface* decodeBmp(const unsigned char* bytes, size_t size, char (&reason)[BMP_REASON_SIZE])
{
    // Checked in the order SDL's reader checks, so that a file with two
    // faults is refused for the same one.
    if (size < 2)
        return refuse(reason, CUT_SHORT);
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return refuse(reason, "File is not a Windows BMP file");
    if (size < FILE_HEADER + INFO_HEADER)
        return refuse(reason, CUT_SHORT);
    const Uint32 pixelsAt = little32(bytes + 10);
    const unsigned char* info = bytes + FILE_HEADER;
    const Uint32 headerSize = little32(info);
    if (headerSize != INFO_HEADER) {
        std::snprintf(reason, BMP_REASON_SIZE, "%u-byte BMP headers are not supported", headerSize);
        return nullptr;
    }
    const Sint32 w = static_cast<Sint32>(little32(info + 4));
    const Sint32 h = static_cast<Sint32>(little32(info + 8));
    const Uint32 depth = little16(info + 14);
    const Uint32 compression = little32(info + 16);
    const Uint32 coloursUsed = little32(info + 32);
    if (w <= 0 || h == 0) {
        std::snprintf(reason, BMP_REASON_SIZE, "BMP file with bad dimensions (%dx%d)", w, h);
        return nullptr;
    }
    if (h < 0)
        return refuse(reason, "Top-down BMP images are not supported");
    if (depth != 8 && depth != 24) {
        std::snprintf(reason, BMP_REASON_SIZE, "%u-bpp BMP images are not supported", depth);
        return nullptr;
    }
    if (compression != 0)
        return refuse(reason, "Compressed BMP files not supported");
    const Uint32 colours = depth == 8 ? (coloursUsed ? coloursUsed : 256) : 0;
    if (colours > 256)
        return refuse(reason, "BMP file has an invalid number of colors");
    if (w >= WIDTH_LIMIT || h >= HEIGHT_LIMIT)
        return refuse(reason, "Width or height is too large");
    // The palette follows the header; the rows start where the file header
    // says, each padded to a multiple of 4 bytes. Sizes in 64 bits: no
    // header can make them wrap.
    const unsigned char* palette = info + INFO_HEADER;
    const uint64_t rowBytes = ((static_cast<uint64_t>(w) * depth + 31) / 32) * 4;
    if (FILE_HEADER + INFO_HEADER + 4 * static_cast<uint64_t>(colours) > size ||
        static_cast<uint64_t>(pixelsAt) + rowBytes * static_cast<uint64_t>(h) > size)
        return refuse(reason, CUT_SHORT);

    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (!image)
        return refuse(reason, "Out of memory");
    Uint32 words[256];
    for (Uint32 i = 0; i < colours; ++i) {
        const unsigned char* entry = palette + 4 * i;
        words[i] = static_cast<Uint32>(entry[2]) << 16 | static_cast<Uint32>(entry[1]) << 8 | entry[0];
    }
    // The bottom row first, each pixel's bytes blue, green, red.
    for (Sint32 y = 0; y < h; ++y) {
        const unsigned char* from = bytes + pixelsAt + rowBytes * static_cast<uint64_t>(h - 1 - y);
        Uint32* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(image->pixels) + y * image->pitch);
        if (depth == 24) {
            for (Sint32 x = 0; x < w; ++x, from += 3)
                to[x] = static_cast<Uint32>(from[2]) << 16 | static_cast<Uint32>(from[1]) << 8 | from[0];
            continue;
        }
        for (Sint32 x = 0; x < w; ++x) {
            if (from[x] >= colours) {
                SDL_FreeSurface(image);
                return refuse(reason, "A BMP image contains a pixel with a color out of the palette");
            }
            to[x] = words[from[x]];
        }
    }
    return image;
}
