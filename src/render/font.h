// The bitmap font: glyph metrics and text with a drop shadow.
#ifndef ROLLAWAY_FONT_H
#define ROLLAWAY_FONT_H

// Fills glyphLeft and glyphWidth from the font strip.
void measureGlyphs();
void drawGlyph(int x, int y, int ch, int mode);
void drawText(int x, int y, const char* text);

#endif
