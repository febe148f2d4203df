// Keeps the ball out of wall cells and bounces it off them.
#ifndef ROLLAWAY_WALLS_H
#define ROLLAWAY_WALLS_H

void collideWalls();

#endif
