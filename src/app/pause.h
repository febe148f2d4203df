// Pausing: while paused the game's clocks stand still. On resume simClock,
// levelStartTime and phaseStartTime move on by the paused time, so the level's
// time, the phase timings and the ball go on exactly where they were.
#ifndef ROLLAWAY_PAUSE_H
#define ROLLAWAY_PAUSE_H

#include <string>

#include "SDL.h"

// Where the lines at the frame's foot are drawn (the pause hint, the note on
// the player's level file): below the ball, clear of the board's lines at
// the top.
const int FOOT_Y = 240 - 24;

bool gamePaused();
// Both do nothing when the game is already in that state.
void pauseGame();
void resumeGame();
// Dims the last drawn frame in place and writes "Paused — press P" at its
// foot (a line higher while footNote is there), or "Paused — tap to go on"
// while tapGoesOn is set.
void drawPausedFrame();
// Set where a tap is how the player goes on (the page, played by touch);
// never on the desktop or the handset.
extern bool tapGoesOn;
// The line the last paused frame wrote at its foot, as UTF-8; "" before any.
const char* pausedLine();
// The line a note is drawn as at the foot: the whole text when it fits the
// frame, else the brief one, else that cut with "..."; *x is where it
// starts, centred. The font must be loaded.
std::string fitFootLine(const char* whole, const char* brief, int* x);
// A line written at the foot of every frame while it is set (the desktop's
// note on what is wrong with the player's level file): the whole text, and
// a brief one for when the whole does not fit; nullptr: none.
extern const char* footNote;
extern const char* footNoteBrief;
// Writes footNote at the foot of the frame just drawn (fitFootLine);
// nothing while it is unset.
void drawFootNote();
// A pause control pressed (P, Pause): pauses or goes on; a restart control
// (R, Backspace): starts the level again. True when the event was one.
bool takePauseKey(const SDL_Event& event);

#endif
