/*
 * Replays a run's inputs through stepOnce on the global game record, stores the ball's position
 * after each step, then puts the record back. Placing the ghost is then a lookup by stepsPlayed().
 * Hiding it keeps the path, so it can be shown again without a replay.
 */
#include "ghost.h"

#include <vector>

#include "../game/events.h"
#include "../game/game.h"
#include "physics.h"

namespace {

std::vector<float> path; // x, y after each step
float startX = 0.0f;
float startY = 0.0f;
bool shown = true;

} // namespace

void setGhostRun(const StepInput* steps, int count)
{
    path.clear();
    if (!steps || count <= 0)
        return;
    // The physics works on the record: what it changes is put back after,
    // and what happens on the ghost's path is not play.
    const MutedGameEvents muted;
    const Game saved = game;
    const std::vector<Coin> coins(game.coins, game.coins + game.coinCount);
    const bool recording = recordingOn();
    int liveCount = 0;
    const StepInput* live = stepsBeingPlayed(&liveCount);
    setRecording(false);
    playSteps(steps, count);
    // Playback takes steps[stepsPlayed()], counted from the play time, so the clock must stand at
    // the level's start for the replay to begin at step 0.
    game.simClock = game.levelStartTime;
    startX = game.ballX;
    startY = game.ballY;
    path.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        const bool finished = stepOnce();
        path.push_back(game.ballX);
        path.push_back(game.ballY);
        if (finished)
            break;
    }
    playSteps(live, liveCount);
    setRecording(recording);
    game = saved;
    for (size_t i = 0; i < coins.size(); ++i)
        game.coins[i] = coins[i];
}

void showGhost(bool on)
{
    shown = on;
}

bool ghostShown()
{
    return shown;
}

int ghostSteps()
{
    return static_cast<int>(path.size() / 2);
}

bool ghostPosition(float* x, float* y)
{
    if (!shown || path.empty())
        return false;
    const int played = stepsPlayed();
    if (played <= 0) {
        *x = startX;
        *y = startY;
        return true;
    }
    const size_t last = path.size() / 2;
    // The position after step k is pair k - 1; with 3 steps stored, played = 5 gives k = 3 and
    // reads path[4] and path[5].
    const size_t k = static_cast<size_t>(played) < last ? static_cast<size_t>(played) : last;
    *x = path[2 * (k - 1)];
    *y = path[2 * (k - 1) + 1];
    return true;
}
