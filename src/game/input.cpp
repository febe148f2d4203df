/*
 * Turns keys and joystick buttons into game actions and steering flags, all from one table with a
 * row per control. Lookups scan the table from the top and hand back the first row that fits the
 * source, code and edge, or nothing when no row does. Steering takes a second path: it walks only
 * the leading rows and writes the direction flags in the shared game record, either from a single
 * press or release or from what is held at the moment. The order of the rows therefore matters to
 * both paths.
 */
#include "input.h"

#include <cstring>

#include "game.h"

// Held buttons are read through this pointer rather than by a direct SDL call, so another reader
// can be put in its place.
Uint8 (*readJoystickButton)(SDL_Joystick* joystick, int button) = SDL_JoystickGetButton;
Sint16 (*readJoystickAxis)(SDL_Joystick* joystick, int axis) = SDL_JoystickGetAxis;

// One row per control. The steering keys come first and the joystick's
// steering buttons next: the level load reads what is held of those alone.
constexpr Control CONTROLS[] = {
    {FROM_KEY, SDLK_UP, 0, WHILE_HELD, ACTION_STEER, STEER_UP, "ArrowUp"},
    {FROM_KEY, SDLK_DOWN, 0, WHILE_HELD, ACTION_STEER, STEER_DOWN, "ArrowDown"},
    {FROM_KEY, SDLK_RIGHT, 0, WHILE_HELD, ACTION_STEER, STEER_RIGHT, "ArrowRight"},
    {FROM_KEY, SDLK_LEFT, 0, WHILE_HELD, ACTION_STEER, STEER_LEFT, "ArrowLeft"},
    // Buttons 0 to 7, the eight directions counter-clockwise from up.
    {FROM_JOYSTICK, 0, 0, WHILE_HELD, ACTION_STEER, STEER_UP, nullptr},
    {FROM_JOYSTICK, 1, 0, WHILE_HELD, ACTION_STEER, STEER_UP | STEER_LEFT, nullptr},
    {FROM_JOYSTICK, 2, 0, WHILE_HELD, ACTION_STEER, STEER_LEFT, nullptr},
    {FROM_JOYSTICK, 3, 0, WHILE_HELD, ACTION_STEER, STEER_LEFT | STEER_DOWN, nullptr},
    {FROM_JOYSTICK, 4, 0, WHILE_HELD, ACTION_STEER, STEER_DOWN, nullptr},
    {FROM_JOYSTICK, 5, 0, WHILE_HELD, ACTION_STEER, STEER_DOWN | STEER_RIGHT, nullptr},
    {FROM_JOYSTICK, 6, 0, WHILE_HELD, ACTION_STEER, STEER_RIGHT, nullptr},
    {FROM_JOYSTICK, 7, 0, WHILE_HELD, ACTION_STEER, STEER_RIGHT | STEER_UP, nullptr},
    {FROM_KEY, SDLK_RETURN, 0, ON_RELEASE, ACTION_NEXT_LEVEL, 0, "Enter"},
    {FROM_KEY, SDLK_SPACE, 0, ON_RELEASE, ACTION_NEXT_LEVEL, 0, " "},
    {FROM_JOYSTICK, 8, 0, ON_RELEASE, ACTION_NEXT_LEVEL, 0, nullptr},
    {FROM_KEY, SDLK_p, 0, ON_PRESS, ACTION_PAUSE, 0, "p"},
    {FROM_KEY, SDLK_PAUSE, 0, ON_PRESS, ACTION_PAUSE, 0, "Pause"},
    {FROM_KEY, SDLK_r, 0, ON_PRESS, ACTION_RESTART, 0, "r"},
    {FROM_KEY, SDLK_BACKSPACE, 0, ON_PRESS, ACTION_RESTART, 0, "Backspace"},
    {FROM_KEY, SDLK_g, 0, ON_PRESS, ACTION_GHOST, 0, "g"},
    {FROM_KEY, SDLK_m, 0, ON_PRESS, ACTION_MUTE, 0, "m"},
    // The page has a button of its own for the screen, and no way to leave.
    {FROM_KEY, SDLK_F11, 0, ON_PRESS, ACTION_FULLSCREEN, 0, nullptr},
    {FROM_KEY, SDLK_RETURN, KMOD_ALT, ON_PRESS, ACTION_FULLSCREEN, 0, nullptr},
    {FROM_KEY, SDLK_ESCAPE, 0, ON_RELEASE, ACTION_QUIT, 0, nullptr},
    {FROM_JOYSTICK, 9, 0, ON_RELEASE, ACTION_QUIT, 0, nullptr},
    // The page's standard gamepad: the d-pad steers, A and Start go on,
    // Select pauses.
    {FROM_PAD, 12, 0, WHILE_HELD, ACTION_STEER, STEER_UP, nullptr},
    {FROM_PAD, 13, 0, WHILE_HELD, ACTION_STEER, STEER_DOWN, nullptr},
    {FROM_PAD, 14, 0, WHILE_HELD, ACTION_STEER, STEER_LEFT, nullptr},
    {FROM_PAD, 15, 0, WHILE_HELD, ACTION_STEER, STEER_RIGHT, nullptr},
    {FROM_PAD, 0, 0, ON_PRESS, ACTION_NEXT_LEVEL, 0, nullptr},
    {FROM_PAD, 9, 0, ON_PRESS, ACTION_NEXT_LEVEL, 0, nullptr},
    {FROM_PAD, 8, 0, ON_PRESS, ACTION_PAUSE, 0, nullptr},
};
const int CONTROL_COUNT = sizeof CONTROLS / sizeof CONTROLS[0];

namespace {

// The end of the leading rows of the joystick's (or the keys') steering.
constexpr int leadingRows(ControlSource source, int from)
{
    // The bound is tested first, so the scan cannot read past the table. With four key rows and
    // then eight button rows, the two calls below give 4 and 12.
    while (from < CONTROL_COUNT && CONTROLS[from].source == source && CONTROLS[from].action == ACTION_STEER)
        ++from;
    return from;
}

constexpr int STEERING_KEYS_END = leadingRows(FROM_KEY, 0);
constexpr int STEERING_BUTTONS_END = leadingRows(FROM_JOYSTICK, STEERING_KEYS_END);

constexpr bool noSteeringKeyOrButtonAfter(int from)
{
    for (int i = from; i < CONTROL_COUNT; ++i) {
        if (CONTROLS[i].action == ACTION_STEER && CONTROLS[i].source != FROM_PAD)
            return false;
    }
    return true;
}
// Pad rows may steer further down because the held-state scan does not read them. A steering key
// or button placed there would be skipped by that scan, so the build stops instead.
static_assert(noSteeringKeyOrButtonAfter(STEERING_BUTTONS_END),
              "the steering keys and buttons lead the table: the level load reads only those");

// Touches only the directions named in the bits and leaves the others as they were. A diagonal
// such as STEER_UP | STEER_LEFT writes two flags.
void setFlags(int steers, int value)
{
    if (steers & STEER_UP)
        game.keyUp = value;
    if (steers & STEER_LEFT)
        game.keyLeft = value;
    if (steers & STEER_DOWN)
        game.keyDown = value;
    if (steers & STEER_RIGHT)
        game.keyRight = value;
}

bool actsOn(const Control& row, ControlSource source, int code, bool down)
{
    if (row.source != source || row.code != code)
        return false;
    // A held control matches both edges, since its release has to clear what its press set. For
    // the rest, ON_PRESS needs down true and ON_RELEASE needs it false.
    return row.edge == WHILE_HELD || (row.edge == ON_PRESS) == down;
}

} // namespace

const Control* controlOfKey(SDLKey key, SDLMod mod, bool down)
{
    for (const Control& row : CONTROLS) {
        // A row without a modifier matches whatever modifiers are down; a row with one needs at
        // least one of its bits. Pressing Enter with Alt passes over the plain Enter row, which
        // acts on release, and reaches the full-screen row.
        if (actsOn(row, FROM_KEY, key, down) && (!row.mod || (mod & row.mod)))
            return &row;
    }
    return nullptr;
}

const Control* controlOfButton(int button, bool down)
{
    for (const Control& row : CONTROLS) {
        if (actsOn(row, FROM_JOYSTICK, button, down))
            return &row;
    }
    return nullptr;
}

const Control* controlOfEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The browser's SDL keeps the modifier keys in a plain number.
        return controlOfKey(event.key.keysym.sym, static_cast<SDLMod>(event.key.keysym.mod), event.type == SDL_KEYDOWN);
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: return controlOfButton(event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
    default: return nullptr;
    }
}

Action actionOfKey(SDLKey key, SDLMod mod, bool down)
{
    const Control* row = controlOfKey(key, mod, down);
    return row ? row->action : ACTION_NONE;
}

Action actionOfButton(int button, bool down)
{
    const Control* row = controlOfButton(button, down);
    return row ? row->action : ACTION_NONE;
}

Action actionOfEvent(const SDL_Event& event)
{
    const Control* row = controlOfEvent(event);
    return row ? row->action : ACTION_NONE;
}

// Finds the first plain key for an action, passing over rows that need a modifier, so full screen
// gives the F11 row. The steering bits must match exactly, and are 0 for actions that do not
// steer.
int keyRowOf(Action action, int steers)
{
    for (int i = 0; i < CONTROL_COUNT; ++i) {
        const Control& row = CONTROLS[i];
        if (row.source == FROM_KEY && !row.mod && row.action == action && row.steers == steers)
            return i;
    }
    return -1;
}

// Builds the event a real key would send, so it can take the same path through controlOfEvent. The
// row must be a valid index of a key row: a caller has to rule out the -1 of keyRowOf first.
SDL_Event keyEventOfRow(int row, bool down)
{
    SDL_Event event;
    // Clears the whole union, so the fields not set below are 0 rather than leftover stack bytes.
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = static_cast<SDLKey>(CONTROLS[row].code);
    event.key.keysym.mod = static_cast<SDLMod>(CONTROLS[row].mod);
    return event;
}

void setKeyDirections(SDLKey key, int value)
{
    for (int i = 0; i < STEERING_KEYS_END; ++i) {
        if (CONTROLS[i].code == key)
            setFlags(CONTROLS[i].steers, value);
    }
}

void setButtonDirections(int button, int value)
{
    for (int i = STEERING_KEYS_END; i < STEERING_BUTTONS_END; ++i) {
        if (CONTROLS[i].code == button)
            setFlags(CONTROLS[i].steers, value);
    }
}

// A key or button held down through a load sends no new press, so the flags
// are taken from what is held now: the ball steers on at once after a fall.
void takeHeldDirections()
{
    int keyCount = 0;
    const Uint8* keys = SDL_GetKeyState(&keyCount);
    for (int i = 0; i < STEERING_KEYS_END; ++i) {
        const int key = CONTROLS[i].code;
        // SDL's array is indexed by key code and holds keyCount entries, so a code beyond its end
        // counts as not held.
        if (keys && key < keyCount && keys[key])
            setFlags(CONTROLS[i].steers, 1);
    }
    // Tested only after the keys, so that they still count when no joystick was opened.
    if (!game.joystick)
        return;
    for (int i = STEERING_KEYS_END; i < STEERING_BUTTONS_END; ++i) {
        // Flags are only ever raised here, never lowered, so old ones must be cleared before the
        // call.
        if (readJoystickButton(game.joystick, CONTROLS[i].code))
            setFlags(CONTROLS[i].steers, 1);
    }
}
