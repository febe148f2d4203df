/*
 * Defines the shared game record; phase requests overwrite nextPhase and leave phase untouched.
 */
#include "game.h"

Game game;

void requestFall()
{
    game.nextPhase = PHASE_FALLING;
}

void requestFinish()
{
    game.nextPhase = PHASE_FINISHED;
}

void requestNextLevel()
{
    if (game.phase == PHASE_FINISHED)
        game.nextPhase = PHASE_GET_READY;
}
