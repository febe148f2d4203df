// Temporary bodies until the renderer lands.
#include "pixels.h"

Uint32 blendAverage(Uint32 a, Uint32 b) { (void)a; (void)b; return 0; }
Uint32 blendMultiply(Uint32 a, Uint32 b) { (void)a; (void)b; return 0; }
Uint32 blendAddSaturate(Uint32 a, Uint32 b) { (void)a; (void)b; return 0; }
void fillCircle(int cx, int cy, int r, Uint32 color) { (void)cx; (void)cy; (void)r; (void)color; }
void drawTile(int x, int y, int index) { (void)x; (void)y; (void)index; }
