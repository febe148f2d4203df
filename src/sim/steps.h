// What each 10 ms physics step reads of the player, and where it comes from:
// the live keys and joystick, or a run being played back. Every step's input
// of an attempt is recorded, so that the attempt can be kept as a run.
#ifndef ROLLAWAY_STEPS_H
#define ROLLAWAY_STEPS_H

#include "SDL.h"

enum StepKeys { STEP_LEFT = 1, STEP_RIGHT = 2, STEP_UP = 4, STEP_DOWN = 8 };

// One step's input: the four direction flags and, when a joystick was open,
// its axes 0 and 1 as read.
struct StepInput {
    Uint8 keys;   // StepKeys held
    Uint8 axes;   // 1: the axes were read (and are added to the drive)
    Sint16 axisX; // axis 0
    Sint16 axisY; // axis 1
};

inline bool sameStep(const StepInput& a, const StepInput& b)
{
    return a.keys == b.keys && a.axes == b.axes && a.axisX == b.axisX && a.axisY == b.axisY;
}

// The longest attempt a run holds: 15 minutes of steps.
const int MAX_RUN_STEPS = 90000;

// Steps run in this attempt of play: the play time in 10 ms steps.
int stepsPlayed();

// The input of the step about to run: the run's when one is played back,
// else the live flags and joystick (read here, once each per step). The
// step is recorded when recording is on.
void takeStepInput(StepInput& input);

// Recording: every step of each attempt from its first, into a buffer made
// once (no allocation per step). An attempt longer than MAX_RUN_STEPS is not
// recorded past that.
void setRecording(bool on);
bool recordingOn();
const StepInput* recordedSteps();
int recordedStepCount();
// The attempt ran longer than a run can hold.
bool recordingOverflowed();
// The score when the attempt's first step began: what it earned is the
// difference.
int recordedStartScore();

// Playback: from now on each step takes steps[stepsPlayed()], the live
// inputs ignored; nullptr goes back to the live inputs. The steps are not
// copied and must live while they are played.
void playSteps(const StepInput* steps, int count);
bool playingSteps();
// The steps being played back and their number (nullptr and 0: live).
const StepInput* stepsBeingPlayed(int* count);
// During playback: every step of the run has run, so no more may.
bool playedStepsEnded();
// During playback: a fall was requested before the run's last step; in the
// attempt recorded, the steps up to it ran in the same frame, so they run
// now too, whatever this frame's time.
bool playedStepsRunOn();

#endif
