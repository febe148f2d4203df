/*
 * Supplies each physics step with its input, from a played run or the live controls, and records
 * it when asked. Both sides are indexed by stepsPlayed(), which comes from the clock, so the slots
 * follow one another only while simClock moves on 10 ms per step. A recording restarts itself at
 * index 0, with no call needed between attempts.
 */
#include "steps.h"

#include "../game/game.h"
#include "../game/input.h"

namespace {

StepInput* buffer = nullptr;
bool recording = false;
int recordedCount = 0;
bool overflowed = false;
int startScore = 0;

const StepInput* played = nullptr;
int playedCount = 0;

} // namespace

int stepsPlayed()
{
    // Both clocks move on together through a pause, and modulo 2^32.
    const Uint32 ms = static_cast<Uint32>(game.simClock) - static_cast<Uint32>(game.levelStartTime);
    // Rounds down: 1239 ms gives 123 steps.
    return static_cast<int>(ms / 10u);
}

void takeStepInput(StepInput& input)
{
    const int index = stepsPlayed();
    if (played) {
        if (index < playedCount) {
            input = played[index];
        } else {
            input = StepInput();
        }
    } else {
        input.keys = static_cast<Uint8>((game.keyLeft ? STEP_LEFT : 0) | (game.keyRight ? STEP_RIGHT : 0) |
                                        (game.keyUp ? STEP_UP : 0) | (game.keyDown ? STEP_DOWN : 0));
        if (game.joystick) {
            input.axes = 1;
            input.axisX = readJoystickAxis(game.joystick, 0);
            input.axisY = readJoystickAxis(game.joystick, 1);
        } else {
            input.axes = 0;
            input.axisX = 0;
            input.axisY = 0;
        }
    }
    if (!recording)
        return;
    if (index == 0) {
        recordedCount = 0;
        overflowed = false;
        startScore = game.score;
    }
    // Index 89999 fills the last slot; beyond it the count stays at 90000 and only the flag
    // changes.
    if (index < MAX_RUN_STEPS) {
        buffer[index] = input;
        recordedCount = index + 1;
    } else {
        overflowed = true;
    }
}

void setRecording(bool on)
{
    // Turning recording off keeps the buffer, so recordedSteps() is null only until recording is
    // first turned on.
    if (on && !buffer)
        buffer = new StepInput[MAX_RUN_STEPS];
    recording = on;
}

bool recordingOn()
{
    return recording;
}

const StepInput* recordedSteps()
{
    return buffer;
}

int recordedStepCount()
{
    return recordedCount;
}

bool recordingOverflowed()
{
    return overflowed;
}

int recordedStartScore()
{
    return startScore;
}

void playSteps(const StepInput* steps, int count)
{
    played = steps;
    playedCount = steps ? count : 0;
}

bool playingSteps()
{
    return played != nullptr;
}

const StepInput* stepsBeingPlayed(int* count)
{
    *count = playedCount;
    return played;
}

bool playedStepsEnded()
{
    // A run of 0 steps has ended before its first step.
    return played && stepsPlayed() >= playedCount;
}

bool playedStepsRunOn()
{
    return played && game.nextPhase == PHASE_FALLING && stepsPlayed() < playedCount;
}
