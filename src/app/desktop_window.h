// The desktop window's own routines, beside those every platform has.
#ifndef ROLLAWAY_DESKTOP_WINDOW_H
#define ROLLAWAY_DESKTOP_WINDOW_H

#include "SDL.h"

// The largest whole scale whose window leaves room for panels and a title
// bar on a desktop of that size; at least 1.
int fitScale(int desktopWidth, int desktopHeight);
// The video surface; the frame itself at scale 1 in a window.
SDL_Surface* desktopWindow();
// How the frame is shown: each pixel a scale x scale block, its top-left
// corner at left, top of the window.
int desktopScale();
int desktopLeft();
int desktopTop();
// One pass of the desktop's main loop: a frame and its events, or while
// paused, the paused frame and the wait for events. False once the player
// asks to quit.
bool runDesktopPass();
// Without an X or Wayland display, and no video driver chosen in
// SDL_VIDEODRIVER, SDL would take over the terminal with a text-mode
// driver: this says "no display" on standard error and ends with 1.
void requireDisplay();

#endif
