// Temporary bodies until the renderer lands.
#include "font.h"

void measureGlyphs() {}
void drawGlyph(int x, int y, int ch, int mode) { (void)x; (void)y; (void)ch; (void)mode; }
void drawText(int x, int y, const char* text) { (void)x; (void)y; (void)text; }
