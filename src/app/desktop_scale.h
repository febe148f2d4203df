// The desktop window's whole-pixel scaling of the 320x240 frame into a
// larger 32-bit surface.
#ifndef ROLLAWAY_DESKTOP_SCALE_H
#define ROLLAWAY_DESKTOP_SCALE_H

#include "SDL.h"

// Copies frame (320x240, 32-bit 0x00RRGGBB) into out with its top-left
// corner at left, top, each frame pixel an scale x scale block. out is a
// 32-bit surface, locked by the caller when it must be, large enough for the
// whole block; a pixel format other than the frame's is converted.
void scaleFrame(const SDL_Surface* frame, SDL_Surface* out, int scale, int left, int top);

#endif
