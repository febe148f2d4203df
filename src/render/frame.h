// One whole frame: physics, tunnel, board, coins, ball, text.
#ifndef ROLLAWAY_FRAME_H
#define ROLLAWAY_FRAME_H

void drawFrame();
// The title, score and time lines at the top left; the caller holds the screen locked.
void drawStatusLines();

#endif
