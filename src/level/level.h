// Level files: reading a board from its text file and putting it into play.
#ifndef ROLLAWAY_LEVEL_H
#define ROLLAWAY_LEVEL_H

#include <cstdio>
#include <string>
#include <vector>

#include "../game/cells.h"
#include "../game/game.h"
#include "guardedfile.h"

// Largest board the game accepts, in cells (2048 x 2048).
const long MAX_LEVEL_CELLS = 4194304;
// Largest level file the game reads, in bytes: the largest board, 2048 rows
// of 2048 cells each with its line end, and room for the "@" part. Every
// reader of level files holds to it: the game, the level tools and the page.
const long MAX_LEVEL_FILE_BYTES = 2049L * 2048 + 4096;
const FileLimit LEVEL_FILE_LIMIT = {MAX_LEVEL_FILE_BYTES, "a level file"};
// Longest time-limit or title field, in bytes; longer fields are cut.
const int MAX_FIELD_BYTES = 79;
// Time limits are clamped to this many seconds either way, so that the bonus,
// the score and the "Time:" line stay far from integer overflow.
const int MAX_TIME_LIMIT = 99999;

// A level as its file gives it, before it is put into play.
struct LevelFile {
    int width;
    int height;
    unsigned char* tiles; // width x height TileCodes, new[]
    int timeLimit;        // seconds, 10 when the file has no sections
    char* title;          // new[], NUL-terminated
    bool hasSections;     // an "@" followed the board
    bool fieldCut;        // a field was longer than MAX_FIELD_BYTES and was cut
};

// The TileCode of a cell character (CELL_KINDS in cells.h), or -1 for a byte
// that is no cell character.
int cellCode(int byte);

// Why a level file of this many bytes is not read (more than
// MAX_LEVEL_FILE_BYTES); empty when its size may be a level file's.
std::string sizeRefusal(long long bytes);

// Opens a level file for reading as every file the game did not write is
// opened (openGuardedFile): only a regular file (or a link to one) of at
// most MAX_LEVEL_FILE_BYTES, and without waiting. On failure returns nullptr
// with the reason in *why: the system's when the file cannot be opened
// (*refused false, errno kept), else what the file is instead (*refused true).
std::FILE* openLevelFile(const char* path, std::string* why, bool* refused);

// Reads an open level file whole into bytes, at most MAX_LEVEL_FILE_BYTES
// (a file grown past it since it was opened is refused), and goes back to
// its start. False with the reason in *why.
bool readLevelBytes(std::FILE* file, std::vector<unsigned char>& bytes, std::string* why);

// Reads a level from an open stream, byte by byte, never more than
// MAX_LEVEL_FILE_BYTES of it. `name` is the title of a
// file without sections. On success the caller owns level.tiles and
// level.title. On failure returns false with a reason in *error and leaves
// nothing allocated.
bool readLevel(std::FILE* file, const char* name, LevelFile& level, const char** error);

// Frees what readLevel allocated.
void freeLevel(LevelFile& level);

// Whether the board has a start cell; without one the ball would start off it.
bool hasStartCell(const LevelFile& level);

// The coin a coin cell at (column, row) holds when its level is put into
// play: the page's level editor draws it as the game does.
Coin coinOnCell(int column, int row);

// Puts a level into play: replaces the grids, coins and title with the new
// ones (taking ownership of the level's arrays), builds the wall mask and
// coin list, puts the ball on the start cell and restarts the clocks.
void installLevel(LevelFile& level);

// The title of a level file without sections in place of its file name, for
// a platform that plays a file under another name; nullptr: the file name.
extern const char* untitledLevelName;

// A platform that plays a level file of the player's own as level 0 (the
// desktop's rollaway FILE) sets this: level 0 is then put into play by it,
// with installLevel, in place of the reading below; nullptr: level 0 is read
// as every level is.
extern void (*loadLevelZero)();

// Called at the end of every level load, once the level is in play: where a
// platform looks up what it keeps for the level (its best run).
extern void (*levelLoaded)();

// The whole of a level file read again from its start into bytes (empty when
// it cannot be); false when nothing was read.
bool readBackLevelBytes(std::FILE* file, std::string& bytes);
// The bytes of the level file the last load read, as they were; a platform
// that puts level 0 into play itself gives them with keepLoadedLevelBytes.
const std::string& loadedLevelBytes();
void keepLoadedLevelBytes(const std::string& bytes);
// From now on every load reads these bytes (a run's level) instead of a level
// file, titled untitledLevelName when it has no sections; nullptr: the files
// again. The bytes must live while they are played.
void playLevelBytes(const std::string* bytes);
// A stream reading bytes (which must outlive it), or nullptr when empty.
std::FILE* openLevelBytes(const std::string& bytes);

// Loads level file levelNumber (falling back to level 0 when it is missing or
// unreadable) and prepares the record for a fresh attempt; the direction
// flags then say what is held at that moment. Ends the process
// with status 1 when level 0 itself cannot be used.
void loadLevel();

#endif
