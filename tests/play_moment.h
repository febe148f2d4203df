// What a frame shows of the play, for tests that compare two runs frame by
// frame (with and without pauses).
#ifndef ROLLAWAY_TESTS_PLAY_MOMENT_H
#define ROLLAWAY_TESTS_PLAY_MOMENT_H

#include <ostream>

#include "game/game.h"

struct Moment {
    Phase phase;
    float ballX, ballY;
    int score, coinsTaken, playTime, inPhase;
    bool operator==(const Moment& o) const
    {
        return phase == o.phase && ballX == o.ballX && ballY == o.ballY && score == o.score &&
            coinsTaken == o.coinsTaken && playTime == o.playTime && inPhase == o.inPhase;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Moment& m)
{
    return os << "phase " << m.phase << " ball " << m.ballX << "," << m.ballY << " score " << m.score << " coins "
              << m.coinsTaken << " play " << m.playTime << " in phase " << m.inPhase;
}

#endif
