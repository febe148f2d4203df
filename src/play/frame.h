// One whole frame: the update (the physics while playing, the phase timers),
// the painting (render/frame.h), then showing it.
#ifndef ROLLAWAY_PLAY_FRAME_H
#define ROLLAWAY_PLAY_FRAME_H

void drawFrame();

#endif
