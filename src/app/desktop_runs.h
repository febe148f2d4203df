// The desktop's runs: keeping the best run of each level in the data folder,
// writing finished attempts' runs (--save-runs), the ghost of the best run,
// and playing a run back (--replay, --watch).
#ifndef ROLLAWAY_DESKTOP_RUNS_H
#define ROLLAWAY_DESKTOP_RUNS_H

#include <string>

#include "SDL.h"

// Reads the run --replay or --watch asks for, before any window opens;
// paths are taken from startFolder, the level of --watch from levelFolder
// (the working folder when empty). Ends with a message and status 1 when
// there is no such run or it cannot be played.
void prepareRuns(const std::string& startFolder, const std::string& levelFolder);
// The new files of kept runs that saves cut off left behind are removed
// (none when the game keeps no records).
void removeAbandonedRunFiles();
// Before the first frame: the replay's level and inputs, or recording, and
// each finish the game tells of kept (the kept best, --save-runs).
void startRuns();
// After each pass of the main loop: false once a replay is over.
bool afterRunsPass();
// The game's exit status once the main loop is over: 1 when a replay did
// not end as its run says (its line said), else 0.
int runsExitStatus();
// The ghost control (G) shows or hides the ghost; during a replay the next
// level's controls do nothing. True when the event was taken.
bool takeRunEvent(const SDL_Event& event);
// Where the best run of the level with these bytes is kept; empty when the
// game keeps none.
std::string keptRunPath(const std::string& levelBytes);

#endif
