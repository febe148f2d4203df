// The game's own reader of the BMP forms its art is made in (what makeart
// and SDL's writer make: 24 bits a pixel, or 8 with a palette; uncompressed,
// the 40-byte header, rows bottom-up), into a 32-bit surface of the game's
// pixel words, 0x00RRGGBB. The page reads its images with it, so that it
// downloads no decoder of every image format. Anything else is refused, in
// the words SDL's reader uses for the same fault, so that a damaged image
// says on the page what it says on the desktop.
#ifndef ROLLAWAY_BMP_H
#define ROLLAWAY_BMP_H

#include <cstddef>

#include "SDL.h"

// Room for the longest reason, with its end.
const size_t BMP_REASON_SIZE = 80;

// The image in `bytes`, or nullptr with `reason` saying why not. A surface
// read holds what SDL's reader and a conversion to 0x00RRGGBB make of the
// same bytes, bits 24-31 clear.
SDL_Surface* decodeBmp(const unsigned char* bytes, size_t size, char (&reason)[BMP_REASON_SIZE]);

#endif
