// Whether the game can play a level file, in the words levelcheck uses:
// shared by the game's own check of a level file it is given and by the
// level tools.
#ifndef ROLLAWAY_PLAYABLE_H
#define ROLLAWAY_PLAYABLE_H

#include <string>

#include "level.h"

// What is wrong, in levelcheck's words (without its "FILE: error: " front).
std::string cannotReadFileText(const std::string& why);
std::string cannotReadBoardText(const char* reason);
extern const char* const NO_START_TEXT;

// Reads a level file for play: opened once (openLevelFile), read as the
// game reads it (`title` for a file without sections), with a start cell.
// True with the level (the caller frees it); else false, nothing
// allocated, and *problem is levelcheck's line for the first thing that
// stops it, with `shown` as the file's name ("FILE[:LINE:COLUMN]: error:
// ...", no line end): the file cannot be read, the game cannot read its
// board, or the board has no start cell. *brief says which in a few words
// ("no start cell 'S'"), for where a whole line has no room.
bool readPlayableLevel(const char* path, const char* shown, const char* title, LevelFile& level, std::string* problem,
                       std::string* brief = nullptr, std::string* bytes = nullptr);

// Empty when the game can play the file; else that line.
std::string unplayableLevelMessage(const char* path);

#endif
