#include "phases.h"

#include "../game/clock.h"
#include "../game/events.h"
#include "../game/game.h"
#include "../level/level.h"
#include "../level/sha256.h"
#include "frame.h"

namespace {

// The phase entered, into the stream of game events; a level put into play
// is told with its bytes' digest, worked out only for someone listening.
void tellPhaseEntered(Phase from)
{
    notePhaseEntered(from);
    if (game.phase == PHASE_GET_READY && gameEventsHeard) {
        const std::string& bytes = loadedLevelBytes();
        unsigned char digest[32];
        sha256(bytes.data(), bytes.size(), digest);
        putLevelLoaded(digest);
    }
}

// A restart asked for in Get ready: the phase machine enters that phase
// again, which it never does by itself for the phase it is in.
bool getReadyAgain = false;

} // namespace

void advanceFrame()
{
    if (getReadyAgain) {
        getReadyAgain = false;
        if (game.phase == PHASE_GET_READY && game.nextPhase == PHASE_GET_READY)
            enterPhase();
    }
    while (game.nextPhase != game.phase)
        enterPhase();
    if (game.phase >= PHASE_GET_READY && game.phase <= PHASE_FINISHED)
        drawFrame();
    deliverGameEvents();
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
    tellPhaseEntered(old);
}

void startPhases()
{
    game.phase = PHASE_NONE;
    game.nextPhase = PHASE_GET_READY;
    getReadyAgain = false;
}

void requestRestart()
{
    switch (game.phase) {
    case PHASE_GO:
    case PHASE_PLAYING:
    case PHASE_FALLING: game.nextPhase = PHASE_GET_READY; break;
    case PHASE_FINISHED:
        // Plays the finished level again (Return goes on to the next).
        // Leaving this phase moves the level number on, so it is set one
        // back first, once, unless another request is already on its way.
        if (game.nextPhase == PHASE_FINISHED) {
            --game.levelNumber;
            game.nextPhase = PHASE_GET_READY;
        }
        break;
    case PHASE_GET_READY:
        // The level was loaded a moment ago, but its file may have been
        // saved since: it is read again, even with "Go!" on its way.
        game.nextPhase = PHASE_GET_READY;
        getReadyAgain = true;
        break;
    default:
        // Before the first level: its load is on its way already.
        break;
    }
}

void requestTimedPhase(int inPhase)
{
    // The drop-in and the fall are measured as the frame draws them, in
    // seconds as a float, so that each ends on the frame that shows it done.
    switch (game.phase) {
    case PHASE_GET_READY:
        if (static_cast<float>(inPhase) / 1000.0f > 1.0f)
            game.nextPhase = PHASE_GO;
        break;
    case PHASE_GO:
        if (inPhase > 500)
            game.nextPhase = PHASE_PLAYING;
        break;
    case PHASE_FALLING:
        if (static_cast<float>(inPhase) / 1000.0f > 1.0f)
            game.nextPhase = PHASE_GET_READY;
        break;
    default: break;
    }
}
