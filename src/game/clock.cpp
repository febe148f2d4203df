/*
 * Supplies the default time source behind readTicks and a one-millisecond rest, both from SDL.
 */
#include "clock.h"

static Uint32 sdlTicks()
{
    return SDL_GetTicks();
}

Uint32 (*tickSource)() = sdlTicks;

void restBriefly()
{
    SDL_Delay(1);
}
