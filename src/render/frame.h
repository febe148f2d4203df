// Painting one frame from the record: tunnel, board, coins, the ghost, the
// ball and the texts. The frame's update (the physics, the phase timers)
// is the game's: see play/frame.h.
#ifndef ROLLAWAY_FRAME_H
#define ROLLAWAY_FRAME_H

#include "../game/game.h"

// What a frame paints besides the record: the time, how far into its phase,
// and the best run's ball, whose place the game's side looks up (it runs
// with the physics' steps).
struct FramePaint {
    int now;
    int inPhase;
    Phase phase;
    bool ghost; // whether the ghost shows, at (ghostX, ghostY) on the board
    float ghostX;
    float ghostY;
};

// Paints everything the frame shows; the caller holds the screen locked.
// Reads the record and changes nothing in it but the ball's dots, which
// turn by the frame's roll as the ball is drawn.
void paintFrame(const FramePaint& paint);
// A coin not yet taken, its shadow first, with the board moved by (cameraX,
// cameraY) as a frame moves it; the caller holds the screen locked.
void drawCoin(const Coin& coin, float cameraX, float cameraY);
// The title, score and time lines at the top left; the caller holds the screen locked.
void drawStatusLines();

// A line the platform adds under the results of a finished level ("New
// best!"), shown with the coins line; "" shows none.
void setResultsNote(const char* text);

#endif
