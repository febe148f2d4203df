// The rolling ball: a disc with ten dots on an imaginary sphere.
#ifndef ROLLAWAY_BALL_H
#define ROLLAWAY_BALL_H

#include "SDL.h"

// Makes ballDotsRest and allocates ballDots.
void makeBallDots();
void rotateDotsXY(float angle);
void rotateDotsXZ(float angle);
void drawBall(int centreX, int centreY, int radius, Uint32 ballColour, Uint32 backColour, Uint32 frontColour,
              float roll, float direction);

#endif
