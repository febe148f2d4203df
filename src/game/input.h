// The controls: which keys and joystick buttons steer which way, used both
// by the event handler and by the level load's reading of what is held, and
// the joystick reads of the game.
#ifndef ROLLAWAY_INPUT_H
#define ROLLAWAY_INPUT_H

#include "SDL.h"

// Sets (1) or clears (0) the direction flags of a key; other keys do nothing.
void setKeyDirections(SDLKey key, int value);
// The same for joystick buttons 0 to 7, the eight directions counter-
// clockwise from up; the diagonals carry two flags.
void setButtonDirections(int button, int value);
// Sets the direction flags of every key and button held now and leaves the
// others as they are: the level load clears all four first.
void takeHeldDirections();

// Reads one joystick button or axis; SDL's in the game, replaceable so that
// tests can hold a button or tilt a joystick that is not there.
extern Uint8 (*readJoystickButton)(SDL_Joystick* joystick, int button);
extern Sint16 (*readJoystickAxis)(SDL_Joystick* joystick, int axis);

#endif
