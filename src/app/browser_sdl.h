// The browser's SDL keeps SDL 1.2's key state (indexed by the same key codes
// its events carry) but its headers leave the 1.2 name out. Included in every
// file of the browser build.
#ifndef ROLLAWAY_BROWSER_SDL_H
#define ROLLAWAY_BROWSER_SDL_H

#include "SDL.h"

inline Uint8* SDL_GetKeyState(int* numkeys)
{
    return SDL_GetKeyboardState(numkeys);
}

#endif
