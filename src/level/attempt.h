// The attempts the game tells of, heard for the records: a level loaded
// begins one on the file it read, and its finish ends it. A platform that
// keeps records hands every game event to hearAttempt (events.h), so that
// every platform counts the same finishes, each once, whatever pauses or
// frames came between.
#ifndef ROLLAWAY_ATTEMPT_H
#define ROLLAWAY_ATTEMPT_H

#include "../game/events.h"
#include "records.h"

enum AttemptMoment {
    ATTEMPT_GOES_ON,  // nothing new
    ATTEMPT_BEGUN,    // a level loaded: watch.attempt holds its key and title
    ATTEMPT_FINISHED, // the attempt finished: finishOfAttempt gives the finish
};

struct AttemptWatch {
    int startScore = 0; // the score when its play began
    int ms = 0;         // the play time of its finish, as the results show it
    int score = 0;      // the score its finish left
    // Its key (empty: it counts for nothing, as a run played back or a level
    // without its bytes), title and shipped level number (-1; the platform
    // sets it on ATTEMPT_BEGUN).
    Finish attempt;
};

AttemptMoment hearAttempt(AttemptWatch& watch, const GameEvent& event);

// The finish of the attempt heard, at when (seconds since 1970): the play
// time the results show and what the attempt earned.
Finish finishOfAttempt(const AttemptWatch& watch, long long when);

#endif
