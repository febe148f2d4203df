// The controls as the player uses them: every key and joystick button goes
// through the game's own event handling, pressed and released, and does what
// the manual says it does; the table itself is not read here, so a wrong or
// missing row shows as a wrong effect. The same code runs in every build:
// the desktop and the page offer an event to the ghost's and the pause's
// controls before the game (the handset has neither), and the desktop to
// its window's fullscreen first.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/pause.h"
#include "app/startup.h"
#include "game/clock.h"
#include "game/game.h"
#include "game/input.h"
#include "sim/ghost.h"

namespace {

int clockValue = 1000;
Uint32 testClock()
{
    return static_cast<Uint32>(clockValue);
}

enum Source { KEY, BUTTON };

SDL_Event eventOf(Source source, int code, int mod, bool down)
{
    SDL_Event event = SDL_Event();
    if (source == KEY) {
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = static_cast<SDLKey>(code);
        event.key.keysym.mod = static_cast<SDLMod>(mod);
    } else {
        event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.jbutton.button = static_cast<Uint8>(code);
    }
    return event;
}

std::string flagsOf(int left, int right, int up, int down, int value)
{
    std::string s;
    if (left == value)
        s += 'L';
    if (right == value)
        s += 'R';
    if (up == value)
        s += 'U';
    if (down == value)
        s += 'D';
    return s;
}

// Whether the last event offered as the desktop offers it asked for the
// fullscreen window, which the desktop's window takes before anything else.
bool fullscreenAsked = false;

// The sound's switch as the desktop and the page keep it (their device
// layers toggle it on the mute action, which no build's game takes).
bool muted = false;
bool takeMuteControl(const SDL_Event& event)
{
    if (actionOfEvent(event) != ACTION_MUTE)
        return false;
    muted = !muted;
    return true;
}

// As the desktop and the page offer an event (their own controls first);
// false when it asks to quit.
bool offerAsDesktop(const SDL_Event& event)
{
    const Control* control = controlOfEvent(event);
    if (control && control->action == ACTION_FULLSCREEN) {
        fullscreenAsked = true;
        return true;
    }
    if (takeRunControl(event, false) || takePauseKey(event) || takeMuteControl(event))
        return true;
    return !handleEvent(event);
}

// As the handset offers it: to the game alone.
bool offerAsHandset(const SDL_Event& event)
{
    return !handleEvent(event);
}

// What one event does to a game on the results of level 5, its ghost shown,
// paused or not, the four directions held (held) or not: the parts in a
// fixed order, space-separated; "" for nothing.
std::string effect(const SDL_Event& event, bool held, bool paused, bool (*offer)(const SDL_Event&) = offerAsDesktop)
{
    game = Game();
    game.phase = PHASE_FINISHED;
    game.nextPhase = PHASE_FINISHED;
    game.levelNumber = 5;
    game.keyLeft = game.keyRight = game.keyUp = game.keyDown = held ? 1 : 0;
    showGhost(true);
    muted = false;
    if (paused)
        pauseGame();
    fullscreenAsked = false;
    const bool goesOn = offer(event);
    std::string parts;
    const auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : " ") + part; };
    const std::string steered = flagsOf(game.keyLeft, game.keyRight, game.keyUp, game.keyDown, held ? 0 : 1);
    if (!steered.empty())
        add((held ? "lets go " : "steers ") + steered);
    if (game.nextPhase == PHASE_GET_READY)
        add(game.levelNumber == 5 ? "next level" : "restart");
    if (gamePaused() != paused)
        add(paused ? "goes on" : "pause");
    if (!ghostShown())
        add("ghost");
    if (muted)
        add("mute");
    if (!goesOn)
        add("quits");
    if (fullscreenAsked)
        add("fullscreen");
    resumeGame();
    showGhost(true);
    return parts;
}

struct ControlCase {
    const char* name;
    Source source;
    int code;
    int mod;
    const char* onPress;
    const char* onRelease;
};

void PrintTo(const ControlCase& c, std::ostream* os)
{
    *os << c.name;
}

class Controls : public ::testing::TestWithParam<ControlCase> {
protected:
    void SetUp() override { tickSource = testClock; }
    void TearDown() override
    {
        resumeGame();
        game = Game();
        tickSource = SDL_GetTicks;
    }
};

TEST_P(Controls, PressedAndReleasedDoWhatTheManualSays)
{
    const ControlCase& c = GetParam();
    EXPECT_EQ(effect(eventOf(c.source, c.code, c.mod, true), false, false), c.onPress);
    EXPECT_EQ(effect(eventOf(c.source, c.code, c.mod, false), true, false), c.onRelease);
}

// The handset has no pause, restart, ghost, fullscreen or sound: those
// keys do nothing there.
TEST_P(Controls, OnTheHandsetOnlySteerNextLevelAndQuit)
{
    const ControlCase& c = GetParam();
    const auto alone = [](const std::string& want) {
        return want == "pause" || want == "restart" || want == "ghost" || want == "fullscreen" || want == "mute"
            ? std::string()
            : want;
    };
    EXPECT_EQ(effect(eventOf(c.source, c.code, c.mod, true), false, false, offerAsHandset), alone(c.onPress));
    EXPECT_EQ(effect(eventOf(c.source, c.code, c.mod, false), true, false, offerAsHandset), alone(c.onRelease));
}

// While paused nothing but going on and leaving acts: the next level waits
// for the game to go on, the restart too, steering is only remembered.
TEST_P(Controls, WhilePausedOnlyPauseAndQuitAct)
{
    const ControlCase& c = GetParam();
    const std::string press = effect(eventOf(c.source, c.code, c.mod, true), false, true);
    const std::string release = effect(eventOf(c.source, c.code, c.mod, false), true, true);
    for (const std::string* got : {&press, &release}) {
        if (got->find("next level") != std::string::npos || got->find("restart") != std::string::npos)
            ADD_FAILURE() << c.name << " acted while paused: " << *got;
    }
    if (c.onPress == std::string("pause")) {
        EXPECT_EQ(press, "goes on");
    }
}

// The fullscreen window itself needs a window: desktop_platform_test
// presses its keys, and ControlTable below reads their rows.
const ControlCase CASES[] = {
    {"UpArrow", KEY, SDLK_UP, 0, "steers U", "lets go U"},
    {"DownArrow", KEY, SDLK_DOWN, 0, "steers D", "lets go D"},
    {"LeftArrow", KEY, SDLK_LEFT, 0, "steers L", "lets go L"},
    {"RightArrow", KEY, SDLK_RIGHT, 0, "steers R", "lets go R"},
    {"Return", KEY, SDLK_RETURN, 0, "", "next level"},
    // Only Alt makes Return the fullscreen key: with another modifier held
    // (NumLock is often on) it is Return.
    {"AltReturn", KEY, SDLK_RETURN, KMOD_LALT, "fullscreen", "next level"},
    {"ShiftReturn", KEY, SDLK_RETURN, KMOD_LSHIFT, "", "next level"},
    {"CtrlReturn", KEY, SDLK_RETURN, KMOD_RCTRL, "", "next level"},
    {"NumLockReturn", KEY, SDLK_RETURN, KMOD_NUM, "", "next level"},
    {"F11", KEY, SDLK_F11, 0, "fullscreen", ""},
    {"Space", KEY, SDLK_SPACE, 0, "", "next level"},
    {"P", KEY, SDLK_p, 0, "pause", ""},
    {"PauseKey", KEY, SDLK_PAUSE, 0, "pause", ""},
    {"R", KEY, SDLK_r, 0, "restart", ""},
    {"Backspace", KEY, SDLK_BACKSPACE, 0, "restart", ""},
    {"G", KEY, SDLK_g, 0, "ghost", ""},
    {"M", KEY, SDLK_m, 0, "mute", ""},
    {"ShiftedM", KEY, SDLK_m, KMOD_LSHIFT, "mute", ""},
    {"Esc", KEY, SDLK_ESCAPE, 0, "", "quits"},
    {"OtherKey", KEY, SDLK_a, 0, "", ""},
    {"ShiftedP", KEY, SDLK_p, KMOD_LSHIFT, "pause", ""},
    {"Button0", BUTTON, 0, 0, "steers U", "lets go U"},
    {"Button1", BUTTON, 1, 0, "steers LU", "lets go LU"},
    {"Button2", BUTTON, 2, 0, "steers L", "lets go L"},
    {"Button3", BUTTON, 3, 0, "steers LD", "lets go LD"},
    {"Button4", BUTTON, 4, 0, "steers D", "lets go D"},
    {"Button5", BUTTON, 5, 0, "steers RD", "lets go RD"},
    {"Button6", BUTTON, 6, 0, "steers R", "lets go R"},
    {"Button7", BUTTON, 7, 0, "steers RU", "lets go RU"},
    {"Button8Start", BUTTON, 8, 0, "", "next level"},
    {"Button9Quit", BUTTON, 9, 0, "", "quits"},
    {"Button10", BUTTON, 10, 0, "", ""},
};

// clang-format off
INSTANTIATE_TEST_SUITE_P(EveryControl, Controls, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<ControlCase>& info) { return info.param.name; });
// clang-format on

TEST(ControlTable, FullscreenIsF11OrAltReturnPressed)
{
    EXPECT_EQ(actionOfKey(SDLK_F11, KMOD_NONE, true), ACTION_FULLSCREEN);
    EXPECT_EQ(actionOfKey(SDLK_RETURN, KMOD_RALT, true), ACTION_FULLSCREEN);
    EXPECT_EQ(actionOfKey(SDLK_RETURN, KMOD_NONE, true), ACTION_NONE);
    EXPECT_EQ(actionOfKey(SDLK_F11, KMOD_NONE, false), ACTION_NONE);
    // Where nothing takes Alt+Return's press (the handset), its release is
    // still the next level.
    EXPECT_EQ(actionOfKey(SDLK_RETURN, KMOD_LALT, false), ACTION_NEXT_LEVEL);
}

// The page presses the first key of each action it has; each must be a key
// the game acts on as that action.
TEST(ControlTable, ThePagesControlsAreKeysOfTheirActions)
{
    // clang-format off
    const struct {
        Action action;
        int steers;
        SDLKey key;
    } page[] = {
        {ACTION_STEER, STEER_LEFT, SDLK_LEFT},   {ACTION_STEER, STEER_RIGHT, SDLK_RIGHT},
        {ACTION_STEER, STEER_UP, SDLK_UP},       {ACTION_STEER, STEER_DOWN, SDLK_DOWN},
        {ACTION_NEXT_LEVEL, 0, SDLK_RETURN},     {ACTION_PAUSE, 0, SDLK_p},
        {ACTION_RESTART, 0, SDLK_r},             {ACTION_GHOST, 0, SDLK_g},
    };
    // clang-format on
    for (const auto& p : page) {
        const int row = keyRowOf(p.action, p.steers);
        ASSERT_GE(row, 0) << p.action;
        for (bool down : {true, false}) {
            const SDL_Event event = keyEventOfRow(row, down);
            EXPECT_EQ(event.type, down ? SDL_KEYDOWN : SDL_KEYUP);
            EXPECT_EQ(event.key.keysym.sym, p.key) << p.action;
            EXPECT_EQ(event.key.keysym.mod, KMOD_NONE) << p.action;
        }
    }
    EXPECT_EQ(keyRowOf(ACTION_STEER, STEER_LEFT | STEER_UP), -1);
}

} // namespace
