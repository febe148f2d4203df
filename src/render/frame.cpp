// Temporary body until the renderer lands: lock, clear, present.
#include "frame.h"

#include "../app/game.h"

void drawFrame()
{
    SDL_Surface* screen = game.screen;
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0)
        return;
    SDL_FillRect(screen, nullptr, 0);
    if (SDL_MUSTLOCK(screen))
        SDL_UnlockSurface(screen);
    SDL_UpdateRect(screen, 0, 0, 320, 240);
}
