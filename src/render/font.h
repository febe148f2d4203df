// The bitmap font: glyph metrics and text with a drop shadow.
#ifndef ROLLAWAY_FONT_H
#define ROLLAWAY_FONT_H

// Fills glyphLeft and glyphWidth from the font strip.
void measureGlyphs();
// How drawGlyph puts the glyph's ink on the screen; any other mode copies it.
enum GlyphMode {
    GLYPH_SHADOW = -1, // darkens by the ink: the drop shadow
    GLYPH_AVERAGE = 0, // the average of ink and screen: the text itself
    GLYPH_ADD = 1,     // ink added, each channel saturating at 255
    GLYPH_COPY = 2,    // the ink as it is
};
// One glyph (ch from 33 up; space and below draw nothing) at x, y, clipped
// to the frame; the caller holds the screen locked.
void drawGlyph(int x, int y, int ch, int mode);
void drawText(int x, int y, const char* text);

#endif
