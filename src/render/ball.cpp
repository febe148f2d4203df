// Temporary bodies until the renderer lands.
#include "ball.h"

#include "../app/game.h"

void makeBallDots()
{
    game.ballDotsRest = new float[30]();
    game.ballDots = new float[30]();
}

void rotateDotsXY(float angle) { (void)angle; }
void rotateDotsXZ(float angle) { (void)angle; }
void drawBall(int centreX, int centreY, int radius, Uint32 ballColour, Uint32 backColour,
              Uint32 frontColour, float roll, float direction)
{
    (void)centreX; (void)centreY; (void)radius; (void)ballColour;
    (void)backColour; (void)frontColour; (void)roll; (void)direction;
}
