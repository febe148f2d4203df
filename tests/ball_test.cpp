// The rolling ball: its ten dots, their turns and the drawn disc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "game/game.h"
#include "render/ball.h"

namespace {

// Four distinct values, so one pixel read back tells which layer was drawn last at that place.
// They hold no alpha bits, and the test surface is made with an alpha mask of 0, so whole pixels
// can be compared.
const Uint32 BACKGROUND = 0x204060;
const Uint32 BODY = 0x003F9F;
const Uint32 FAR = 0x7F7FFF;
const Uint32 NEAR = 0xFFFFFF;

Uint32 pixelAt(int x, int y)
{
    // SDL gives the pitch in bytes, and dividing by 4 turns it into pixels of 32 bits. Rows may be
    // padded, so the step is the pitch and not the width. Nothing checks the range: x must stay in
    // 0 .. 319 and y in 0 .. 239.
    return static_cast<Uint32*>(game.screen->pixels)[y * (game.screen->pitch / 4) + x];
}

class Ball : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = Game();
        game.screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        ASSERT_NE(game.screen, nullptr);
        SDL_FillRect(game.screen, nullptr, BACKGROUND);
        // The standard library's unseeded sequence is that of seed 1.
        std::srand(1);
        // Has to follow the seeding, because the dots come from std::rand().
        // DotsAreUnitVectorsDrawnInXYZOrder seeds again with 1 to replay the same draws.
        makeBallDots();
        std::copy(game.ballDotsRest, game.ballDotsRest + 30, game.ballDots);
    }
    void TearDown() override
    {
        // The fixture frees the dots and the surface itself; the fresh Game afterwards leaves no
        // dangling pointers in the global for the next test.
        delete[] game.ballDotsRest;
        delete[] game.ballDots;
        SDL_FreeSurface(game.screen);
        game = Game();
    }

    // Dot i takes three floats from index 3 * i, so dot 1 is at 3, 4 and 5. x grows to the right,
    // y down the screen, and a positive z is on the near side.
    void setDot(int i, float x, float y, float z)
    {
        game.ballDots[3 * i] = x;
        game.ballDots[3 * i + 1] = y;
        game.ballDots[3 * i + 2] = z;
    }

    float dot(int i, int axis) const { return game.ballDots[3 * i + axis]; }
};

} // namespace

TEST_F(Ball, DotsAreUnitVectorsDrawnInXYZOrder)
{
    std::srand(1);
    for (int i = 0; i < 10; ++i) {
        const float x = static_cast<float>(std::rand() % 32768 - 16384);
        const float y = static_cast<float>(std::rand() % 32768 - 16384);
        const float z = static_cast<float>(std::rand() % 32768 - 16384);
        const float* rest = game.ballDotsRest + 3 * i;
        EXPECT_NEAR(std::sqrt(rest[0] * rest[0] + rest[1] * rest[1] + rest[2] * rest[2]), 1.0, 1e-6) << i;
        // Same direction as the drawn coordinates, in that order.
        const float length = std::sqrt(x * x + y * y + z * z);
        EXPECT_NEAR(rest[0], x / length, 1e-6) << i;
        EXPECT_NEAR(rest[1], y / length, 1e-6) << i;
        EXPECT_NEAR(rest[2], z / length, 1e-6) << i;
    }
}

TEST_F(Ball, NoRollLeavesTheDots)
{
    float before[30];
    std::copy(game.ballDots, game.ballDots + 30, before);
    // With heading 0 a roll of nothing must give back exactly the same floats. The headings below
    // are allowed 1e-6 for rounding, and since the dots are not reset between them, that bound
    // covers all the draws so far.
    drawBall(160, 120, 12, BODY, FAR, NEAR, 0.0f, 0.0f);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(game.ballDots[i], before[i]) << i;
    for (float direction : {0.7f, -2.5f, 3.1415927f}) {
        drawBall(160, 120, 12, BODY, FAR, NEAR, 0.0f, direction);
        for (int i = 0; i < 30; ++i)
            EXPECT_NEAR(game.ballDots[i], before[i], 1e-6) << i << " direction " << direction;
    }
}

TEST_F(Ball, RollCarriesNearDotsTowardTheHeading)
{
    struct Case {
        float direction;
        int axis; // 0: to the right, 1: down the screen
        float sign;
    } cases[] = {
        {0.0f, 0, 1.0f},
        {1.5707964f, 1, 1.0f},
        {3.1415927f, 0, -1.0f},
        {-1.5707964f, 1, -1.0f},
    };
    // drawBall() turns the dots in place, so each heading sets them afresh. A roll of 0.1 radians
    // moves a dot at the middle by sin 0.1, about 0.0998, hence the bound of 0.09; the far dot
    // goes as far the other way.
    for (const Case& c : cases) {
        // Two dots in the middle of the ball's face, one near and one far.
        setDot(0, 0.0f, 0.0f, 1.0f);
        setDot(1, 0.0f, 0.0f, -1.0f);
        for (int i = 2; i < 10; ++i)
            setDot(i, 0.6f, 0.0f, 0.8f);
        drawBall(160, 120, 12, BODY, FAR, NEAR, 0.1f, c.direction);
        EXPECT_GT(dot(0, c.axis) * c.sign, 0.09f) << c.direction;
        EXPECT_LT(dot(1, c.axis) * c.sign, -0.09f) << c.direction;
        EXPECT_NEAR(dot(0, 1 - c.axis), 0.0f, 1e-6) << c.direction;
    }
}

TEST_F(Ball, TwoHalfRollsMakeOneRoll)
{
    for (float direction : {0.0f, 0.9f, -2.2f}) {
        // Both ways start from the rest position. Two turns of 0.35 about one axis must add up to
        // one of 0.7, so a roll split over frames ends where a single one does.
        std::copy(game.ballDotsRest, game.ballDotsRest + 30, game.ballDots);
        drawBall(160, 120, 12, BODY, FAR, NEAR, 0.35f, direction);
        drawBall(160, 120, 12, BODY, FAR, NEAR, 0.35f, direction);
        float twice[30];
        std::copy(game.ballDots, game.ballDots + 30, twice);
        std::copy(game.ballDotsRest, game.ballDotsRest + 30, game.ballDots);
        drawBall(160, 120, 12, BODY, FAR, NEAR, 0.7f, direction);
        for (int i = 0; i < 30; ++i)
            EXPECT_NEAR(twice[i], game.ballDots[i], 1e-5) << i << " direction " << direction;
    }
}

TEST_F(Ball, NearDotsCoverFarDotsWhateverTheirOrder)
{
    // Dot 0 is near, the rest far, all at the same place: x * 10 + 100 = 105.
    setDot(0, 0.5f, 0.0f, 0.866f);
    for (int i = 1; i < 10; ++i)
        setDot(i, 0.5f, 0.0f, -0.866f);
    // The near dot has the lowest index, so drawing simply by index would let the nine far dots
    // paint over it.
    drawBall(100, 80, 12, BODY, FAR, NEAR, 0.0f, 0.0f);
    EXPECT_EQ(pixelAt(105, 80), NEAR);
    EXPECT_EQ(pixelAt(103, 80), NEAR); // radius 2: columns 103 .. 106
    EXPECT_EQ(pixelAt(102, 80), BODY);
    EXPECT_EQ(pixelAt(100, 80), BODY);

    // Far dots alone show in their own colour; left of the centre the place
    // truncates toward zero: -0.55 * 10 + 100 = 94.5 gives 94.
    for (int i = 0; i < 10; ++i)
        setDot(i, -0.55f, 0.0f, -0.835f);
    SDL_FillRect(game.screen, nullptr, BACKGROUND);
    drawBall(100, 80, 12, BODY, FAR, NEAR, 0.0f, 0.0f);
    // Place 94 with radius 2 covers columns 92 .. 95. Cutting -5.5 to -5 before adding 100 would
    // give place 95 and columns 93 .. 96, which the checks at 92 and 96 would catch.
    EXPECT_EQ(pixelAt(92, 80), FAR);
    EXPECT_EQ(pixelAt(95, 80), FAR);
    EXPECT_EQ(pixelAt(96, 80), BODY);
    EXPECT_EQ(pixelAt(91, 80), BODY);
}

TEST_F(Ball, SmallBallsHaveNoDots)
{
    struct Case {
        int radius;
        std::set<Uint32> colours;
    } cases[] = {
        {12, {BACKGROUND, BODY, FAR, NEAR}},
        {6, {BACKGROUND, BODY, FAR, NEAR}},
        {5, {BACKGROUND, BODY}},
        {1, {BACKGROUND, BODY}},
        {0, {BACKGROUND}},
    };
    // Dots spread over both halves, so both colours show when dots are drawn.
    for (int i = 0; i < 10; ++i)
        setDot(i, (i % 5) * 0.2f - 0.4f, 0.0f, i < 5 ? 0.6f : -0.6f);
    // Dots 5 to 8 lie at the same places as the near dots 0 to 3 and are covered by them. Dot 9 is
    // moved below that row, so the far colour is sure to show.
    setDot(9, 0.0f, 0.6f, -0.8f);
    setDot(4, 0.0f, -0.6f, 0.8f);
    for (const Case& c : cases) {
        // Without this the pixels of the larger ball before would stay and add their colours to
        // the set.
        SDL_FillRect(game.screen, nullptr, BACKGROUND);
        drawBall(160, 120, c.radius, BODY, FAR, NEAR, 0.0f, 0.0f);
        std::set<Uint32> seen;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                seen.insert(pixelAt(x, y));
        EXPECT_EQ(seen, c.colours) << "radius " << c.radius;
    }
}
