// The attempts the frames show, watched for the records: a Get ready begins
// one on the level file it loaded, and the first frame of its results ends
// it in a finish. A platform that keeps records calls watchAttempt after each
// frame it shows, so that every platform counts the same finishes and sets
// the results' line on the same frame.
#ifndef ROLLAWAY_ATTEMPT_H
#define ROLLAWAY_ATTEMPT_H

#include "records.h"

enum AttemptMoment {
    ATTEMPT_GOES_ON,  // nothing new
    ATTEMPT_BEGUN,    // a new Get ready: watch.attempt holds its level's key and title
    ATTEMPT_FINISHED, // the first frame of its results: finishOfAttempt gives the finish
};

struct AttemptWatch {
    int readySeen = -1;    // when the last Get ready seen began
    bool underWay = false; // begun and not yet finished
    int startScore = 0;    // the score when it began
    // Its key (empty: it counts for nothing, as a run played back or a level
    // without its bytes), title and shipped level number (-1; the platform
    // sets it on ATTEMPT_BEGUN).
    Finish attempt;
};

AttemptMoment watchAttempt(AttemptWatch& watch);

// The finish of the attempt watched, its results showing: the play time
// they show and what it earned, at when (seconds since 1970).
Finish finishOfAttempt(const AttemptWatch& watch, long long when);

#endif
