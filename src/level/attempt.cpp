#include "attempt.h"

#include "../game/game.h"
#include "../sim/steps.h"
#include "level.h"
#include "sha256.h"

AttemptMoment hearAttempt(AttemptWatch& watch, const GameEvent& event)
{
    switch (event.kind) {
    case EVENT_LEVEL_LOADED: {
        // The file as this load read it: an edited level is a new one. A
        // run played back is watched, not played.
        Finish& attempt = watch.attempt;
        attempt = Finish();
        if (!loadedLevelBytes().empty() && !playingSteps())
            attempt.key = digestHex(event.level.digest);
        // The load was this frame's: the record still holds its title.
        attempt.title = game.levelName ? game.levelName : "";
        watch.startScore = game.score;
        return ATTEMPT_BEGUN;
    }
    case EVENT_ATTEMPT_STARTED: watch.startScore = event.attempt.score; return ATTEMPT_GOES_ON;
    case EVENT_FINISHED:
        watch.ms = event.finish.timeMs;
        watch.score = event.finish.score;
        return ATTEMPT_FINISHED;
    default: return ATTEMPT_GOES_ON;
    }
}

Finish finishOfAttempt(const AttemptWatch& watch, long long when)
{
    Finish finish = watch.attempt;
    finish.ms = watch.ms;
    finish.score = watch.score - watch.startScore;
    finish.when = when;
    return finish;
}
