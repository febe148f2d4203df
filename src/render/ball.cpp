#include "ball.h"

#include <cmath>

#include "../game/game.h"
#include "dotrandom.h"
#include "pixels.h"

namespace {

const int DOTS = 10;

void drawDots(int centreX, int centreY, int dotRadius, int reach, Uint32 colour, bool near)
{
    const float reachF = static_cast<float>(reach);
    const float cx = static_cast<float>(centreX);
    const float cy = static_cast<float>(centreY);
    for (int i = 0; i < DOTS; ++i) {
        const float* dot = game.ballDots + 3 * i;
        // A dot with a z that is not a number belongs to neither half.
        if (near ? !(dot[2] >= 0.0f) : !(dot[2] < 0.0f))
            continue;
        fillCircle(static_cast<int>(dot[0] * reachF + cx), static_cast<int>(dot[1] * reachF + cy), dotRadius, colour);
    }
}

} // namespace

void makeBallDots()
{
    game.ballDotsRest = new float[3 * DOTS];
    game.ballDots = new float[3 * DOTS]();
    // The numbers of an unseeded rand() as glibc gives them, made here so that
    // every run and every build gets the same dots.
    DotRandom random;
    startDotRandom(random);
    for (int i = 0; i < DOTS; ++i) {
        float* dot = game.ballDotsRest + 3 * i;
        const float x = static_cast<float>(nextDotRandom(random) % 32768 - 16384);
        const float y = static_cast<float>(nextDotRandom(random) % 32768 - 16384);
        const float z = static_cast<float>(nextDotRandom(random) % 32768 - 16384);
        const float length = static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y + z * z)));
        dot[0] = x;
        dot[1] = y;
        dot[2] = z;
        if (length != 0.0f) {
            dot[0] = x / length;
            dot[1] = y / length;
            dot[2] = z / length;
        }
    }
}

void rotateDotsXY(float angle)
{
    const float cosA = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float sinA = static_cast<float>(std::sin(static_cast<double>(angle)));
    for (int i = 0; i < DOTS; ++i) {
        float* dot = game.ballDots + 3 * i;
        const float x = dot[0];
        const float y = dot[1];
        dot[0] = x * cosA - y * sinA;
        dot[1] = x * sinA + y * cosA;
    }
}

void rotateDotsXZ(float angle)
{
    const float cosA = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float sinA = static_cast<float>(std::sin(static_cast<double>(angle)));
    for (int i = 0; i < DOTS; ++i) {
        float* dot = game.ballDots + 3 * i;
        const float x = dot[0];
        const float z = dot[2];
        dot[0] = x * cosA + z * sinA;
        dot[2] = z * cosA - x * sinA;
    }
}

void drawBall(int centreX, int centreY, int radius, Uint32 ballColour, Uint32 backColour, Uint32 frontColour,
              float roll, float direction)
{
    fillCircle(centreX, centreY, radius, ballColour);
    // Roll about the axis across the heading: turn the heading onto +x, roll
    // in x-z, turn back.
    rotateDotsXY(-direction);
    rotateDotsXZ(roll);
    rotateDotsXY(direction);
    const int dotRadius = radius / 6;
    const int reach = radius - dotRadius;
    // All far dots first, so a near dot always covers a far one.
    drawDots(centreX, centreY, dotRadius, reach, backColour, false);
    drawDots(centreX, centreY, dotRadius, reach, frontColour, true);
}
