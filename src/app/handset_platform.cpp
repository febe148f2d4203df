// The handset: the frame is the video surface and the loop runs flat out.
#include "platform.h"
#include "startup.h"

SDL_Surface* openScreen()
{
    SDL_Surface* screen = SDL_SetVideoMode(320, 240, 32, 0);
    SDL_ShowCursor(0);
    return screen;
}

void prepareImage(SDL_Surface*)
{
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
