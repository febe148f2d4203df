// One whole frame: the update (the physics while playing, the phase timers),
// the painting (render/frame.h), then showing it.
#ifndef ROLLAWAY_GAME_FRAME_H
#define ROLLAWAY_GAME_FRAME_H

void drawFrame();

#endif
