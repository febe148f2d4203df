#include "dotrandom.h"

void startDotRandom(DotRandom& random)
{
    // seed * 16807 mod (2^31 - 1), worked so that no step overflows.
    Sint32 word = 1;
    random.words[0] = 1;
    for (int i = 1; i < 31; ++i) {
        const Sint32 high = word / 127773;
        const Sint32 low = word % 127773;
        word = 16807 * low - 2836 * high;
        if (word < 0)
            word += 2147483647;
        random.words[i] = static_cast<Uint32>(word);
    }
    random.front = 3;
    random.rear = 0;
    // The first ten rounds of the table are thrown away.
    for (int i = 0; i < 310; ++i)
        nextDotRandom(random);
}

int nextDotRandom(DotRandom& random)
{
    Uint32& word = random.words[random.front];
    word += random.words[random.rear];
    random.front = random.front == 30 ? 0 : random.front + 1;
    random.rear = random.rear == 30 ? 0 : random.rear + 1;
    return static_cast<int>(word >> 1);
}
