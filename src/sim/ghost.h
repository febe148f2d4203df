// The ghost: the ball of the level's best run, drawn where that run's ball
// was after as many steps of play as this attempt has run.
#ifndef ROLLAWAY_GHOST_H
#define ROLLAWAY_GHOST_H

#include "steps.h"

// Works out the run's ball path on the level just loaded, through the
// game's own physics, leaving the record as it was; nullptr: no ghost.
void setGhostRun(const StepInput* steps, int count);
// G and --no-ghost: whether a ghost there is gets drawn.
void showGhost(bool on);
bool ghostShown();
// Where the ghost is now, in level pixels; false when none is to be drawn.
// It stops where its run ended (at the exit).
bool ghostPosition(float* x, float* y);
// The steps of the ghost's path (0: no ghost).
int ghostSteps();

#endif
