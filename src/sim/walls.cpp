// Temporary body until the physics lands.
#include "walls.h"

void collideWalls() {}
