// One whole frame: the update (the physics while playing, the phase timers),
// the painting (tunnel, board, coins, ball, text), then showing it.
#ifndef ROLLAWAY_FRAME_H
#define ROLLAWAY_FRAME_H

void drawFrame();
// The title, score and time lines at the top left; the caller holds the screen locked.
void drawStatusLines();

// A line the platform adds under the results of a finished level ("New
// best!"), shown with the coins line; "" shows none.
void setResultsNote(const char* text);

#endif
