#include "game.h"

#include "../level/level.h"
#include "../render/frame.h"
#include "clock.h"

Game game;

void advanceFrame()
{
    while (game.nextPhase != game.phase)
        enterPhase();
    if (game.phase >= PHASE_GET_READY && game.phase <= PHASE_FINISHED)
        drawFrame();
}

void enterPhase()
{
    Phase old = game.phase;
    game.phase = game.nextPhase;
    if (old == PHASE_FINISHED)
        ++game.levelNumber;
    if (game.phase == PHASE_GET_READY)
        loadLevel();
    if (game.phase == PHASE_PLAYING) {
        game.simClock = readTicks();
        game.levelStartTime = game.simClock;
    }
    game.phaseStartTime = readTicks();
}

int timeInPhase(int now)
{
    return static_cast<int>(static_cast<Uint32>(now) - static_cast<Uint32>(game.phaseStartTime));
}

void requestTimedPhase(int inPhase)
{
    // Compared as the frame measures the drop-in and the fall, in seconds
    // as a float, so that the phase ends on the frame that draws it complete.
    const float seconds = static_cast<float>(inPhase) / 1000.0f;
    if (game.phase == PHASE_FALLING && seconds > 1.0f)
        game.nextPhase = PHASE_GET_READY;
    if (game.phase == PHASE_GET_READY && seconds > 1.0f)
        game.nextPhase = PHASE_GO;
    if (game.phase == PHASE_GO && inPhase > 500)
        game.nextPhase = PHASE_PLAYING;
}
