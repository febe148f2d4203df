// Temporary bodies until the physics lands.
#include "physics.h"

Sint16 (*readJoystickAxis)(SDL_Joystick* joystick, int axis) = SDL_JoystickGetAxis;

void stepPhysics(int now) { (void)now; }
void collectCoins() {}
