// levelcheck's checking: what a level maker would want to know about a level
// file before playing it, in levelcheck's own lines, for the levelcheck
// program and for the page, which lists them beside the game.
#ifndef ROLLAWAY_LEVELCHECK_H
#define ROLLAWAY_LEVELCHECK_H

#include <string>
#include <vector>

// Glyph advances of a font, for the width of the status line; not loaded:
// the width is not checked.
struct FontMetrics {
    bool loaded = false;
    int cellWidth = 0;
    int cells = 0;
    int advance[256] = {};
};

// The metrics of a font strip `cellWidth` wide with `cells` glyph cells (for
// codes 33 up), given the pen advance of each as measureGlyphs measures it.
FontMetrics fontMetricsOf(int cellWidth, int cells, const int* glyphWidth);
// The metrics of the game's own font as the game measured it (game.font,
// game.glyphWidth); nothing of the game changes. Not loaded when there is
// no font.
FontMetrics gameFontMetrics();

// The exit statuses of levelcheck, the same as levelsolve's where they mean
// the same.
const int LEVELCHECK_ERRORS = 1;     // the game cannot read it, or it cannot be finished
const int LEVELCHECK_UNREADABLE = 2; // bad arguments, or a file that cannot be read

struct LevelCheckOptions {
    bool quiet = false;             // only the problems, no summary and count
    FontMetrics font;               // the status line's font
    std::vector<std::string> notes; // warnings about the file as a whole, listed first
};

// Checks the level file at `path` (opened as the game opens level files) and
// appends levelcheck's lines for it to *out, each line naming the file as
// `path`; a file without sections is titled by its base name, as the game
// titles it. Returns 0, LEVELCHECK_ERRORS or LEVELCHECK_UNREADABLE. Lists at
// most 100 problems, errors first, and counts the rest.
int checkLevelFile(const char* path, const LevelCheckOptions& options, std::string* out);
// The same for a file's bytes already read (at most MAX_LEVEL_FILE_BYTES):
// 0 or LEVELCHECK_ERRORS.
int checkLevelBytes(const std::vector<unsigned char>& bytes, const char* path, const LevelCheckOptions& options,
                    std::string* out);

#endif
