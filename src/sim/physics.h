// The ball's physics in fixed 10 ms steps, and the coin pickup.
#ifndef ROLLAWAY_PHYSICS_H
#define ROLLAWAY_PHYSICS_H

#include "SDL.h"

// Runs every 10 ms step due up to `now`, or waits 1 ms when none is due. A
// step that finds the ball over the exit is the last of the call.
void stepPhysics(int now);
// Takes every coin within reach of the ball.
void collectCoins();

// Reads one joystick axis; SDL_JoystickGetAxis in the game, replaceable so
// that tests can tilt a joystick that is not there.
extern Sint16 (*readJoystickAxis)(SDL_Joystick* joystick, int axis);

#endif
