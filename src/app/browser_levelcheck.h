// levelcheck in the page: the same checking as the levelcheck program, so
// that the problems listed beside the game are its very words.
#ifndef ROLLAWAY_BROWSER_LEVELCHECK_H
#define ROLLAWAY_BROWSER_LEVELCHECK_H

// Prints levelcheck's problems for the level file at `path` to the page's
// output, as `levelcheck --quiet --font FONT path` does with the game's own
// font; the game's font and its glyph tables stay as they were.
void printLevelCheck(const char* path);

#endif
