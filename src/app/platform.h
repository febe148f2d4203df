// What differs between the machines the game runs on: the window, showing a
// drawn frame, events of the machine's own and the main loop. Each build links
// one set of these: handset_*.cpp, desktop_*.cpp or browser_*.cpp.
#ifndef ROLLAWAY_PLATFORM_H
#define ROLLAWAY_PLATFORM_H

#include "SDL.h"

// Sets the video mode and returns the 320x240x32 frame every drawing routine
// writes, or nullptr with SDL's error set.
SDL_Surface* openScreen();
// Called on each loaded image once it is in the screen's format, before
// anything reads its pixels.
void prepareImage(SDL_Surface* image);
// Called after each pass of the main loop has drawn its frame.
void presentFrame();
// Offers an event to the platform before the game sees it; true when the
// platform took it (the game then does not see it, and play goes on).
bool takePlatformEvent(const SDL_Event& event);
// Runs runOneFrame until it returns false.
void runMainLoop();

#endif
