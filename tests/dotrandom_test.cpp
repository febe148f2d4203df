// The ball's own random numbers are glibc's unseeded rand(), on every build.
#include <gtest/gtest.h>

#include <cstdlib>

#include "render/dotrandom.h"

#ifdef __GLIBC__
TEST(DotRandom, GivesTheNumbersOfGlibcsUnseededRand)
{
    // The unseeded sequence is that of seed 1.
    std::srand(1);
    DotRandom random;
    startDotRandom(random);
    // Well past one turn of the 31-word table and of the 310 thrown away.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(nextDotRandom(random), std::rand()) << "number " << i;
}
#endif

TEST(DotRandom, FirstNumbersAreGlibcsKnownOnes)
{
    // The first numbers of glibc's rand() without srand, as printed by any
    // program on a glibc machine; they hold where the C library is another.
    DotRandom random;
    startDotRandom(random);
    const int expected[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
    for (int value : expected)
        EXPECT_EQ(nextDotRandom(random), value);
}
