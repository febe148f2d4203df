// One whole frame: physics, tunnel, board, coins, ball, text.
#ifndef ROLLAWAY_FRAME_H
#define ROLLAWAY_FRAME_H

void drawFrame();

#endif
