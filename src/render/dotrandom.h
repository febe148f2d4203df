// The numbers an unseeded rand() of glibc gives, made by the game itself: the
// ball's dots come from them, and another C library (the browser's) would give
// other numbers and so another ball.
#ifndef ROLLAWAY_DOTRANDOM_H
#define ROLLAWAY_DOTRANDOM_H

#include "SDL.h"

// glibc's additive feedback generator: 31 words, added at two places 3 apart.
struct DotRandom {
    Uint32 words[31];
    int front;
    int rear;
};

// The state of a rand() that was never seeded (seed 1).
void startDotRandom(DotRandom& random);
// The next number, 0 ... 2^31 - 1, as rand() would return it.
int nextDotRandom(DotRandom& random);

#endif
