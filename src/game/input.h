// The controls: one table of every key, joystick button and page gamepad
// button the game hears and the action each stands for. The event handler,
// the pause keys, the desktop's and the browser's event loops, the level
// load's reading of what is held and the page's controls all read it; and
// the joystick reads of the game.
#ifndef ROLLAWAY_INPUT_H
#define ROLLAWAY_INPUT_H

#include "SDL.h"

// What a control asks of the game. Each build takes the actions it has: the
// handset has no pause, ghost or fullscreen, the page never quits.
enum Action {
    ACTION_NONE = 0,
    ACTION_STEER,      // holds the row's directions while it is down
    ACTION_NEXT_LEVEL, // the next level once finished; waits while paused
    ACTION_PAUSE,      // pauses, or goes on
    ACTION_RESTART,    // starts the level again (not while paused)
    ACTION_GHOST,      // shows or hides the ghost of the best run
    ACTION_FULLSCREEN, // the desktop window fills the screen, or goes back
    ACTION_MUTE,       // mutes the sound, or unmutes it
    ACTION_QUIT,       // leaves the game
};

// Where a control is: a key, a button of the joystick SDL opened, or a
// button of the page's standard gamepad (the page reads those itself).
enum ControlSource { FROM_KEY, FROM_JOYSTICK, FROM_PAD };

// When a control acts: as it goes down, as it comes up, or (steering) for as
// long as it is held.
enum ControlEdge { ON_PRESS, ON_RELEASE, WHILE_HELD };

// The directions a steering control holds, as bits (the page reads them back
// in this form too).
enum { STEER_LEFT = 1, STEER_RIGHT = 2, STEER_UP = 4, STEER_DOWN = 8 };

struct Control {
    ControlSource source;
    int code; // the SDLKey, the joystick's button or the pad's button
    int mod;  // modifier keys of which one must be held (KMOD_ALT), or 0
    ControlEdge edge;
    Action action;
    int steers;          // ACTION_STEER: the directions it holds
    const char* pageKey; // the browser's name of the key (KeyboardEvent.key)
                         // when the page passes it on; nullptr: it keeps it
};

extern const Control CONTROLS[];
extern const int CONTROL_COUNT;

// The row of a key going down (down) or up with the modifier keys mod held,
// of a joystick button, or of an event (a key or a joystick button); nullptr
// when none acts then.
const Control* controlOfKey(SDLKey key, SDLMod mod, bool down);
const Control* controlOfButton(int button, bool down);
const Control* controlOfEvent(const SDL_Event& event);
// The same rows' actions, ACTION_NONE for none.
Action actionOfKey(SDLKey key, SDLMod mod, bool down);
Action actionOfButton(int button, bool down);
Action actionOfEvent(const SDL_Event& event);
// The first key row of an action (and for steering, of those directions):
// the key a control of the page stands for; -1 when there is none.
int keyRowOf(Action action, int steers);
// The key event of a key row going down or up, as SDL would queue it.
SDL_Event keyEventOfRow(int row, bool down);

// Sets (1) or clears (0) the direction flags of a key; other keys do nothing.
void setKeyDirections(SDLKey key, int value);
// The same for the joystick's buttons.
void setButtonDirections(int button, int value);
// Sets the direction flags of every key and button held now and leaves the
// others as they are: the level load clears all four first.
void takeHeldDirections();

// Reads one joystick button or axis; SDL's in the game, replaceable so that
// tests can hold a button or tilt a joystick that is not there.
extern Uint8 (*readJoystickButton)(SDL_Joystick* joystick, int button);
extern Sint16 (*readJoystickAxis)(SDL_Joystick* joystick, int axis);

#endif
