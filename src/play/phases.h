// The phase machine: the phase changes between frames on the requests that
// game.h lets anyone make, and each frame runs through it. It stands above
// the physics, the painting and the level loader, which it calls.
#ifndef ROLLAWAY_PLAY_PHASES_H
#define ROLLAWAY_PLAY_PHASES_H

// Applies the requested phase changes, one after another, then runs one
// frame (drawFrame) once a level is on: Get ready to Finished; then delivers
// the game events of it all (events.h).
void advanceFrame();
// Applies one requested phase change; called only by advanceFrame.
void enterPhase();
// The phase machine's start: no phase yet, Get ready of a level requested.
void startPhases();
// From the player: the level again at once, as a fall does; once it is
// finished, the same level again (the R key).
void requestRestart();
// Requests the phase that follows a timed one once its time is up: the
// drop-in and the fall after one second, "Go!" after half a second. Called
// by each drawn frame, which is when the game looks at its timers.
void requestTimedPhase(int inPhase);

#endif
