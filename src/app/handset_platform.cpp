// The handset: the frame is the video surface and the loop runs flat out.
#include "../game/game.h"
#include "platform.h"
#include "startup.h"

SDL_Surface* openScreen()
{
    SDL_Surface* screen = SDL_SetVideoMode(320, 240, 32, 0);
    SDL_ShowCursor(0);
    return screen;
}

// Any BMP a paint program writes, by SDL's reader.
SDL_Surface* openImage(const char* name, bool* notFound, const char** reason)
{
    SDL_Surface* image = readImage(name, game.screen->format, notFound);
    *reason = SDL_GetError();
    return image;
}

void presentFrame()
{
}

bool takePlatformEvent(const SDL_Event&)
{
    return false;
}

void runMainLoop()
{
    while (runOneFrame()) {}
}
