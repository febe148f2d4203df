#include "frame.h"

#include "../game/clock.h"
#include "../game/game.h"
#include "../render/frame.h"
#include "../render/pixels.h"
#include "../sim/ghost.h"
#include "../sim/physics.h"
#include "phases.h"

namespace {

// The frame is drawn: the roll the physics summed for it has been shown.
void finishFrame()
{
    game.rollDistance = 0;
}

void showFrame(SDL_Surface* screen)
{
    SDL_UpdateRect(screen, 0, 0, FRAME_W, FRAME_H);
}

} // namespace

// Update, then paint, then show.
void drawFrame()
{
    // The update: the physics catches up with the clock while playing, and
    // the timers of the timed phases request what follows. The phase itself
    // changes only between frames (enterPhase).
    const int now = readTicks();
    if (game.phase == PHASE_PLAYING)
        stepPhysics(now);
    // Play ends at the exit or in a fall and a finished level waits for the
    // player; the other phases run on timers, whether or not this frame can
    // be painted.
    FramePaint paint;
    paint.now = now;
    paint.phase = game.phase;
    paint.inPhase = timeInPhase(now);
    if (paint.phase != PHASE_PLAYING && paint.phase != PHASE_FINISHED)
        requestTimedPhase(paint.inPhase);
    // The best run's ball shows while the player's is in play or has just
    // left it.
    paint.ghost = (paint.phase == PHASE_PLAYING || paint.phase == PHASE_FINISHED || paint.phase == PHASE_FALLING) &&
        ghostPosition(&paint.ghostX, &paint.ghostY);

    SDL_Surface* screen = game.screen;
    const bool lock = mustLockNow(screen);
    // A screen that cannot be locked skips the painting: the roll waits to
    // be shown by a frame that is drawn.
    if (lock && SDL_LockSurface(screen) < 0)
        return;
    paintFrame(paint);
    finishFrame();

    if (lock)
        SDL_UnlockSurface(screen);
    showFrame(screen);
}
