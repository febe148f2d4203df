#include "input.h"

#include "game.h"

Uint8 (*readJoystickButton)(SDL_Joystick* joystick, int button) = SDL_JoystickGetButton;
Sint16 (*readJoystickAxis)(SDL_Joystick* joystick, int axis) = SDL_JoystickGetAxis;

namespace {

struct Directions {
    int up, left, down, right;
};

// The arrow keys.
const struct {
    SDLKey key;
    Directions steers;
} KEYS[] = {
    {SDLK_UP, {1, 0, 0, 0}},
    {SDLK_DOWN, {0, 0, 1, 0}},
    {SDLK_RIGHT, {0, 0, 0, 1}},
    {SDLK_LEFT, {0, 1, 0, 0}},
};

// Buttons 0 to 7, counter-clockwise from up.
const int BUTTON_COUNT = 8;
const Directions BUTTONS[BUTTON_COUNT] = {
    {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0},
    {0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1},
};

void setFlags(const Directions& steers, int value)
{
    if (steers.up)
        game.keyUp = value;
    if (steers.left)
        game.keyLeft = value;
    if (steers.down)
        game.keyDown = value;
    if (steers.right)
        game.keyRight = value;
}

} // namespace

void setKeyDirections(SDLKey key, int value)
{
    for (const auto& entry : KEYS) {
        if (entry.key == key)
            setFlags(entry.steers, value);
    }
}

void setButtonDirections(int button, int value)
{
    if (button >= 0 && button < BUTTON_COUNT)
        setFlags(BUTTONS[button], value);
}

// A key or button held down through a load sends no new press, so the flags
// are taken from what is held now: the ball steers on at once after a fall.
void takeHeldDirections()
{
    int keyCount = 0;
    const Uint8* keys = SDL_GetKeyState(&keyCount);
    for (const auto& entry : KEYS) {
        if (keys && entry.key < keyCount && keys[entry.key])
            setFlags(entry.steers, 1);
    }
    if (!game.joystick)
        return;
    for (int button = 0; button < BUTTON_COUNT; ++button) {
        if (readJoystickButton(game.joystick, button))
            setFlags(BUTTONS[button], 1);
    }
}
