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
