// Where the window manager keeps the game's window. SDL hands its window
// over to fullscreen and back without keeping its place or its maximised
// state, so the place is read before fullscreen and given back after.
#ifndef ROLLAWAY_DESKTOP_WINDOWPLACE_H
#define ROLLAWAY_DESKTOP_WINDOWPLACE_H

struct WindowPlace {
    bool known = false; // false without an X11 window (the dummy driver, say)
    int x = 0;          // the frame's top-left corner on the screen
    int y = 0;
    bool maximisedWide = false;
    bool maximisedTall = false;
};

// The window's place now; unknown when the video driver tells none.
WindowPlace readWindowPlace();
// Moves the window back to the place and maximises it again as it was. Does
// nothing for a place that is not known.
void putWindowBack(const WindowPlace& place);

// The sizes the game asked of its window, oldest first, that the window
// manager has not answered yet. The window manager answers in order, and
// may lag behind: a size it reports while a later one the game asked is
// still to come is already out of date.
const int ASKED_SIZES_KEPT = 8;
struct AskedSizes {
    int count = 0;
    int sizes[ASKED_SIZES_KEPT][2] = {}; // w, h of each; past the last kept the oldest goes
};
void noteAskedSize(AskedSizes& asked, int w, int h);
// The window manager reports the window at w x h: true when the game has
// since asked for another size, which is still to come.
bool sizeOutdated(AskedSizes& asked, int w, int h);

// Called after each mode set with the size the game asked of its window.
// From then on a resize of the window that the game's own later mode
// change has overtaken never reaches the game as a new size.
void askedWindowSize(int w, int h);

#endif
