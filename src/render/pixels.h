// Pixels, blends and the two primitives that write the screen.
#ifndef ROLLAWAY_PIXELS_H
#define ROLLAWAY_PIXELS_H

#include "SDL.h"

Uint32 blendAverage(Uint32 a, Uint32 b);
Uint32 blendMultiply(Uint32 a, Uint32 b);
Uint32 blendAddSaturate(Uint32 a, Uint32 b);
// Filled disc in the screen; the caller holds the screen locked.
void fillCircle(int cx, int cy, int r, Uint32 color);
// Copies tile `index` of the tile sheet to the screen; the caller holds the screen locked.
void drawTile(int x, int y, int index);

#endif
