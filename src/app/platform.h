// What differs between the machines the game runs on: the window, showing a
// drawn frame, events of the machine's own and the main loop. Each build links
// one set of these: handset_*.cpp, desktop_*.cpp or browser_*.cpp.
#ifndef ROLLAWAY_PLATFORM_H
#define ROLLAWAY_PLATFORM_H

#include "SDL.h"

// Sets the video mode and returns the 320x240x32 frame every drawing routine
// writes, or nullptr with SDL's error set.
SDL_Surface* openScreen();
// Reads the image file `name` as a 32-bit surface in the screen's format,
// ready to be drawn; nullptr when it cannot, with *reason saying why and
// *notFound telling whether the file could not be opened at all. The
// desktop and the handset read every BMP a paint program writes, by SDL
// (readImage); the page reads the forms of the game's own art (render/bmp.h),
// so that it downloads no decoder of every image format.
SDL_Surface* openImage(const char* name, bool* notFound, const char** reason);
// Called after each pass of the main loop has drawn its frame.
void presentFrame();
// Offers an event to the platform before the game sees it; true when the
// platform took it (the game then does not see it, and play goes on).
bool takePlatformEvent(const SDL_Event& event);
// Runs runOneFrame until it returns false.
void runMainLoop();

#endif
