#include "attempt.h"

#include "../game/game.h"
#include "../sim/steps.h"
#include "level.h"
#include "sha256.h"

AttemptMoment watchAttempt(AttemptWatch& watch)
{
    if (game.phase == PHASE_GET_READY && game.phaseStartTime != watch.readySeen) {
        watch.readySeen = game.phaseStartTime;
        watch.underWay = true;
        watch.startScore = game.score;
        // The file as this attempt's load read it: an edited level is a new
        // one. A run played back is watched, not played.
        const std::string& bytes = loadedLevelBytes();
        Finish& attempt = watch.attempt;
        attempt = Finish();
        if (!bytes.empty() && !playingSteps())
            attempt.key = sha256Hex(bytes.data(), bytes.size());
        attempt.title = game.levelName ? game.levelName : "";
        return ATTEMPT_BEGUN;
    }
    // Once per attempt: a pause during the results moves their start on,
    // and they are still the same results.
    if (game.phase == PHASE_FINISHED && watch.underWay) {
        watch.underWay = false;
        return ATTEMPT_FINISHED;
    }
    return ATTEMPT_GOES_ON;
}

Finish finishOfAttempt(const AttemptWatch& watch, long long when)
{
    Finish finish = watch.attempt;
    finish.ms = static_cast<int>(static_cast<Uint32>(game.simClock) - static_cast<Uint32>(game.levelStartTime));
    finish.score = game.score - watch.startScore;
    finish.when = when;
    return finish;
}
