// The ball's physics in fixed 10 ms steps, and the coin pickup.
#ifndef ROLLAWAY_PHYSICS_H
#define ROLLAWAY_PHYSICS_H

// Runs every 10 ms step due up to `now`, or waits 1 ms when none is due. A
// step that finds the ball over the exit is the last of the call.
void stepPhysics(int now);
// One step of those, simClock moved on; true when it found the ball over the
// exit. `fell` carries whether a step of the same call asked for the fall,
// after which the exit neither pays nor finishes; without it, a call of its own.
bool stepOnce(bool& fell);
bool stepOnce();
// Takes every coin within reach of the ball.
void collectCoins();

#endif
