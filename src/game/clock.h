// The game's millisecond clock. Every reading of the time goes through here so
// that tests can drive time by hand; the game itself reads SDL_GetTicks.
#ifndef ROLLAWAY_CLOCK_H
#define ROLLAWAY_CLOCK_H

#include "SDL.h"

extern Uint32 (*tickSource)();

// The current time as the signed 32-bit millisecond count the game works in.
inline int readTicks()
{
    return static_cast<int>(tickSource());
}

// Gives the machine a millisecond when the game has nothing to do yet.
void restBriefly();

#endif
