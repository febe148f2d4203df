// One more line after a message that one of the game's own files cannot be
// found: how to point the game at its files. A platform with a way to do
// that (the desktop's --data) sets it; unset, nothing more is said.
#ifndef ROLLAWAY_HINT_H
#define ROLLAWAY_HINT_H

extern const char* missingFileHint;

// Prints the hint and a line end on standard error when one is set.
void printMissingFileHint();

#endif
