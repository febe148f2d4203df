// Start-up, the main loop and input events.
#ifndef ROLLAWAY_STARTUP_H
#define ROLLAWAY_STARTUP_H

#include "SDL.h"

// Starts SDL and the video mode, loads everything, runs the main loop.
// Returns 0 when the player quits; ends the process with 1 on a start-up failure.
int runGame(int argc, char** argv);
// Images, tables and the record's start values, in start-up order.
void loadAssets();
// Exit handler: closes the joystick when one was opened.
void closeJoystick();
// Loads a BMP by the platform's reader (openImage) in the screen's format.
// Ends the process with "Unable to load NAME: reason" and status 1 when that
// fails.
SDL_Surface* loadImage(const char* name);
// SDL's reader of every BMP form, converted to `format`: nullptr with SDL's
// error set when it fails, *notFound telling whether the file could not be
// opened at all.
SDL_Surface* readImage(const char* name, SDL_PixelFormat* format, bool* notFound);
// A font strip must hold at least one square cell.
inline bool fontHasCells(const SDL_Surface* font)
{
    return font->w >= 1 && font->h >= font->w;
}
// Handles one queued event; true when it asks to quit.
bool handleEvent(const SDL_Event& event);
// The ghost control (G) shows or hides the ghost; while a run plays back,
// the next level's controls do nothing. True when the event was one of these.
bool takeRunControl(const SDL_Event& event, bool replaying);
// One event, offered to the platform first; false when it asks to quit.
bool takeEvent(const SDL_Event& event);
// Every queued event (takeEvent); false once one asks to quit.
bool takeQueuedEvents();
// One pass of the main loop: the frame, then every queued event. False once
// the player asks to quit.
bool runOneFrame();

#endif
