// Run files: one attempt at a level, the inputs each 10 ms step read, with
// the level itself, so that the attempt plays back the same anywhere. The
// layout is told in rollaway-runs(5).
#ifndef ROLLAWAY_RUNFILE_H
#define ROLLAWAY_RUNFILE_H

#include <cstddef>
#include <string>
#include <vector>

#include "../sim/steps.h"
#include "guardedfile.h"

// The one layout this game writes and reads.
const int RUN_VERSION = 1;
// The most level bytes a run carries: the largest board with its sections.
const size_t MAX_RUN_LEVEL_BYTES = 16u << 20;
// The most bytes of a run file.
const size_t MAX_RUN_FILE_BYTES = MAX_RUN_LEVEL_BYTES + 2u * MAX_RUN_STEPS * 10u;
const FileLimit RUN_FILE_LIMIT = {static_cast<long long>(MAX_RUN_FILE_BYTES), "a run file"};

struct RunRecord {
    bool finished = false; // reached the exit; else fell
    bool axes = false;     // a joystick's axes were read in every step
    int timeMs = 0;        // play time at the end: 10 ms per step
    int points = 0;        // what the attempt added to the score
    int coinsTaken = 0;
    int coinCount = 0;
    std::string title; // the level's title as the game showed it
    std::string level; // the level file's bytes
    std::vector<StepInput> steps;
};

// The run file's bytes.
std::string encodeRun(const RunRecord& run);
// Reads a run file's bytes; false with a reason (one line, no path) in
// *error for anything damaged, of another version, or whose level bytes do
// not match their hash.
bool decodeRun(const unsigned char* data, size_t size, RunRecord& run, std::string* error);
// The same from a file.
bool readRunFile(const std::string& path, RunRecord& run, std::string* error);

// The time a run's header tells, or -1 when the file is no finished run of
// this layout; reads the header alone.
int runFileTime(const std::string& path);

// The level the run carries can be played: it reads and has a start cell.
// Empty when it can, else why not.
std::string runLevelProblem(const RunRecord& run);

// The attempt the physics just recorded, on the level last loaded, as a run.
// False when there is nothing to keep: no steps, too many, or no level bytes.
bool runOfAttempt(RunRecord& run);

#endif
