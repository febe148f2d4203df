// The browser. Its SDL keeps every surface in a canvas and fills `pixels` on
// a lock as bytes R,G,B,A (red and blue swapped, alpha set), while the game
// works in words 0x00RRGGBB. So the frame and the images are held locked from
// the start: their memory is then never read back from the canvas nor written
// to it, and stays the game's. The images are read by the game's own reader
// straight into that memory. Each frame is copied to the page's canvas with
// its channels put in the canvas's order. The browser paces the main loop, one
// pass per animation frame, and a hidden tab or another window taking the
// focus pauses the game. The page's own controls (touch, tilt, a gamepad, its
// buttons) reach the game as the keys they stand for, queued as key events.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "../game/cells.h"
#include "../game/clock.h"
#include "../game/game.h"
#include "../game/input.h"
#include "../render/bmp.h"
#include "../render/pixels.h"
#include "browser_records.h"
#include "browser_runs.h"
#include "browser_sound.h"
#include "pause.h"
#include "platform.h"
#include "startup.h"

namespace {

// The frame in the canvas's byte order.
Uint32 shownFrame[320 * 240];

// For the page's frame rate and the time a pass takes, and its parts: the
// update and paint (from the controls read to the frame drawn) and the show.
int passesRun = 0;
double passMilliseconds = 0.0;
double paintMilliseconds = 0.0;
double showMilliseconds = 0.0;
double paintStart = 0.0;

// Tests drive the game through a clock of their own (Module.heldClock).
bool clockHeld = false;
int heldTime = 0;

Uint32 heldTicks()
{
    return static_cast<Uint32>(heldTime);
}

// One row of the frame in the canvas's order (bytes R,G,B,255): four
// pixels a shuffle where the page has SIMD.
void canvasRow(Uint32* out, const Uint32* row)
{
#if defined(__wasm_simd128__)
    const v128_t opaque = wasm_i32x4_splat(static_cast<int>(0xFF000000u));
    for (int x = 0; x < 320; x += 4) {
        const v128_t p = wasm_v128_load(row + x);
        wasm_v128_store(
            out + x,
            wasm_v128_or(wasm_i8x16_shuffle(p, p, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15), opaque));
    }
#else
    for (int x = 0; x < 320; ++x) {
        const Uint32 pixel = row[x];
        out[x] = 0xFF000000u | ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
    }
#endif
}

} // namespace

// The calls into the page made every pass are imports of their own (EM_JS):
// an EM_ASM block is found and its arguments decoded on every call.
// The canvas shows the frame straight from the game's memory: the image's
// pixels are a view of the frame, made again only when the memory grows
// (which moves it), so nothing is copied but the channel swap.
// The page's JavaScript keeps its own layout.
// clang-format off
EM_JS(void, putShownFrame, (const void* frame), {
    if (!Module.shownImage || Module.shownImage.data.buffer !== HEAPU8.buffer) {
        Module.shownContext = Module.canvas.getContext('2d');
        Module.shownImage = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, frame, 320 * 240 * 4), 320, 240);
    }
    Module.shownContext.putImageData(Module.shownImage, 0, 0);
});

// The page's controls (touch, tilt, a gamepad), read once a pass.
EM_JS(void, readPageControls, (), {
    if (Module.readControls)
        Module.readControls();
});

// What the page's scripts know of the controls' table and of the phases, so
// that they write none of its numbers themselves: Module.controls.press, the
// row rollawayPress takes for each control the page has, by name;
// .keys, the browser's names of the keys the game hears; .pad, the standard
// gamepad's buttons with the name of what each does. Names are ASCII.
EM_JS(void, tellPageControl, (int row, int padButton, const char* name, const char* key), {
    var text = function (at) {
        var s = "";
        for (; HEAPU8[at]; ++at)
            s += String.fromCharCode(HEAPU8[at]);
        return s;
    };
    var controls = Module.controls;
    name = text(name);
    if (padButton >= 0)
        controls.pad.push({ button: padButton, name: name });
    if (row >= 0)
        controls.press[name] = row;
    if (key) {
        key = text(key);
        controls.keys[key] = name;
        if (key.length === 1)
            controls.keys[key.toUpperCase()] = name;
    }
});

EM_JS(void, startPageControls, (), { Module.controls = { press: {}, keys: {}, pad: [] }; });

// The cell table, row by row in its order, for the level editor's palette:
// Module.cells[row] = { ch, name, label, tile, coin, start, wall, hole,
// plain }, plain marking the cell the level reader makes of other bytes
// (TILE_FLOOR). Texts come as UTF-8.
EM_JS(void, tellPageCell, (int row, int character, const char* name, const char* label, int tile, int coin,
                           int start, int wall, int hole, int plain), {
    var text = function (at) {
        var end = at;
        while (HEAPU8[end])
            ++end;
        return new TextDecoder().decode(HEAPU8.subarray(at, end));
    };
    if (row === 0)
        Module.cells = [];
    Module.cells.push({ ch: String.fromCharCode(character), name: text(name), label: text(label), tile: tile,
                        coin: !!coin, start: !!start, wall: !!wall, hole: !!hole, plain: !!plain });
});

EM_JS(void, tellPagePhases, (int getReady, int go, int playing, int falling, int finished), {
    Module.phases = { getReady: getReady, go: go, playing: playing, falling: falling, finished: finished };
});
// clang-format on

namespace {

// The page's name of what a control does: a direction, or its action.
const char* pageName(const Control& control)
{
    switch (control.action) {
    case ACTION_STEER:
        switch (control.steers) {
        case STEER_LEFT: return "left";
        case STEER_RIGHT: return "right";
        case STEER_UP: return "up";
        case STEER_DOWN: return "down";
        default: return nullptr;
        }
    case ACTION_NEXT_LEVEL: return "next";
    case ACTION_PAUSE: return "pause";
    case ACTION_RESTART: return "restart";
    case ACTION_GHOST: return "ghost";
    case ACTION_FULLSCREEN: return "fullscreen";
    case ACTION_QUIT: return "quit";
    default: return nullptr;
    }
}

// Before the page hears any key: the keys it passes on come from here, and
// the cells its editor offers.
void tellPage()
{
    startPageControls();
    for (int i = 0; i < CONTROL_COUNT; ++i) {
        const Control& control = CONTROLS[i];
        const char* name = pageName(control);
        // The joystick's buttons reach the game through the browser's SDL.
        if (!name || control.source == FROM_JOYSTICK)
            continue;
        const bool pad = control.source == FROM_PAD;
        // A control of the page stands for the first key of its action.
        const int row = !pad && keyRowOf(control.action, control.steers) == i ? i : -1;
        tellPageControl(row, pad ? control.code : -1, name, control.pageKey);
    }
    tellPagePhases(PHASE_GET_READY, PHASE_GO, PHASE_PLAYING, PHASE_FALLING, PHASE_FINISHED);
    int row = 0;
    for (const CellKind& kind : CELL_KINDS)
        tellPageCell(row++, static_cast<unsigned char>(kind.character), kind.name, kind.label, kind.image, kind.coin,
                     kind.start, kind.wall, kind.effect == EFFECT_HOLE, kind.code == TILE_FLOOR);
}

void showFrame()
{
    const SDL_Surface* screen = game.screen;
    for (int y = 0; y < 240; ++y)
        canvasRow(shownFrame + y * 320,
                  reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(screen->pixels) + y * screen->pitch));
    putShownFrame(shownFrame);
}

// The game plays while its page is shown and its window has the focus;
// clicks and taps on the page's own buttons keep it playing.
bool pageHasGame()
{
    // clang-format off
    return EM_ASM_INT({ return document.visibilityState == 'visible' && document.hasFocus(); });
    // clang-format on
}

// Paused because the page went away, not by the player: coming back goes on.
bool pausedByPage = false;
bool pausedFrameShown = false;

void followPage()
{
    if (clockHeld)
        return;
    if (pageHasGame()) {
        if (pausedByPage) {
            pausedByPage = false;
            resumeGame();
        }
        return;
    }
    // The keys let go outside the page never reach the game.
    game.keyLeft = 0;
    game.keyRight = 0;
    game.keyUp = 0;
    game.keyDown = 0;
    // clang-format off
    EM_ASM({ if (Module.controlsLost) Module.controlsLost(); });
    // clang-format on
    if (gamePaused())
        return;
    pauseGame();
    pausedByPage = true;
}

EM_BOOL focusChanged(int, const EmscriptenFocusEvent*, void*)
{
    followPage();
    return EM_FALSE;
}

EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent*, void*)
{
    followPage();
    return EM_FALSE;
}

// While paused: the dimmed frame once, then only the events, as the
// desktop's wait does (P goes on, Return waits for the game).
bool pausedPass()
{
    if (!pausedFrameShown) {
        drawPausedFrame();
        showFrame();
        pausedFrameShown = true;
    }
    return takeQueuedEvents();
}

// One pass: the page's controls read once (they queue their key events),
// then a frame, or the paused frame.
bool runControlsAndPass()
{
    readPageControls();
    if (gamePaused())
        return pausedPass();
    pausedByPage = false;
    pausedFrameShown = false;
    paintStart = emscripten_get_now();
    const bool goOn = runOneFrame();
    browserSoundAfterFrame();
    return goOn;
}

void runPass()
{
    if (gamePaused()) {
        if (!runControlsAndPass())
            emscripten_cancel_main_loop();
        return;
    }
    const double start = emscripten_get_now();
    const bool goOn = runControlsAndPass();
    passMilliseconds += emscripten_get_now() - start;
    ++passesRun;
    if (!goOn)
        emscripten_cancel_main_loop();
}

} // namespace

// The browser's main thread may not wait (its SDL stops the page instead):
// the browser paces the passes itself, so the physics' wait for its next
// step returns at once.
extern "C" void SDL_Delay(Uint32)
{
}

extern "C" {

EMSCRIPTEN_KEEPALIVE int rollawayPassesRun()
{
    return passesRun;
}

EMSCRIPTEN_KEEPALIVE double rollawayPassMilliseconds()
{
    return passMilliseconds;
}

// Of every pass that drew a frame, held clock or not: the update and paint,
// and the show (the benchmark's parts of a pass).
EMSCRIPTEN_KEEPALIVE double rollawayPaintMilliseconds()
{
    return paintMilliseconds;
}

EMSCRIPTEN_KEEPALIVE double rollawayShowMilliseconds()
{
    return showMilliseconds;
}

// What the page's test reads of the game.
EMSCRIPTEN_KEEPALIVE int rollawayPhase()
{
    return static_cast<int>(game.phase);
}

EMSCRIPTEN_KEEPALIVE int rollawayLevelNumber()
{
    return game.levelNumber;
}

EMSCRIPTEN_KEEPALIVE float rollawayBallX()
{
    return game.ballX;
}

// The directions the game holds: 1 left, 2 right, 4 up, 8 down.
EMSCRIPTEN_KEEPALIVE int rollawayDirections()
{
    return (game.keyLeft ? 1 : 0) | (game.keyRight ? 2 : 0) | (game.keyUp ? 4 : 0) | (game.keyDown ? 8 : 0);
}

// With Module.heldClock set: one pass of the main loop at time ms; 0 once the
// game asked to quit.
EMSCRIPTEN_KEEPALIVE int rollawayRunPassAt(int ms)
{
    heldTime = ms;
    return runControlsAndPass() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int rollawayPaused()
{
    return gamePaused() ? 1 : 0;
}

// The page played by touch (1) or by keys (0): the paused frame says how to
// go on (a tap, or P).
EMSCRIPTEN_KEEPALIVE void rollawayPlayedByTouch(int touch)
{
    tapGoesOn = touch != 0;
}

EMSCRIPTEN_KEEPALIVE const char* rollawayPausedLine()
{
    return pausedLine();
}

// A control of the page pressed (down 1) or let go (down 0), queued as the
// key it stands for: control is that key's row of the controls' table, as
// Module.controls.press names it.
EMSCRIPTEN_KEEPALIVE void rollawayPress(int control, int down)
{
    if (control < 0 || control >= CONTROL_COUNT || CONTROLS[control].source != FROM_KEY)
        return;
    SDL_Event event = keyEventOfRow(control, down != 0);
    SDL_PushEvent(&event);
}

} // extern "C"

SDL_Surface* openScreen()
{
    tellPage();
    SDL_Surface* screen = SDL_SetVideoMode(320, 240, 32, 0);
    SDL_ShowCursor(0);
    // Its SDL gives a screen in memory its pixels at once; a lock would only
    // read the blank canvas back into them.
    if (screen && screen->pixels) {
        std::memset(screen->pixels, 0, static_cast<size_t>(screen->pitch) * 240);
        keepLocked(screen);
    }
    return screen;
}

// The page's images are the game's own art, packed with it: read by the
// game's reader, with no decoder of every image format downloaded, no copy
// through a canvas and none read back.
SDL_Surface* openImage(const char* name, bool* notFound, const char** reason)
{
    static char why[BMP_REASON_SIZE];
    *reason = why;
    std::FILE* file = std::fopen(name, "rb");
    if (!file) {
        // As the desktop's SDL says it.
        std::snprintf(why, sizeof why, "Couldn't open %s", name);
        *notFound = true;
        return nullptr;
    }
    // The file system is in memory: its size is known at once.
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::rewind(file);
    unsigned char* bytes = size > 0 ? static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size))) : nullptr;
    const size_t got = bytes ? std::fread(bytes, 1, static_cast<size_t>(size), file) : 0;
    std::fclose(file);
    SDL_Surface* image = decodeBmp(bytes, got, why);
    std::free(bytes);
    // Locked, its SDL would fill the pixels from the image's blank canvas:
    // it never is.
    keepLocked(image);
    return image;
}

void presentFrame()
{
    const double shown = emscripten_get_now();
    paintMilliseconds += shown - paintStart;
    showFrame();
    showMilliseconds += emscripten_get_now() - shown;
}

bool takePlatformEvent(const SDL_Event& event)
{
    // A page has nothing to go back to (closing the tab leaves), and a game
    // that stopped would leave a dead picture: Esc and the Quit button do
    // nothing here.
    if (actionOfEvent(event) == ACTION_QUIT)
        return true;
    return takeBrowserRunEvent(event) || takePauseKey(event);
}

// Sets the passes going and returns: the browser runs them from its own event
// loop, and the page goes on after main has returned.
void runMainLoop()
{
    openBrowserRecords();
    startBrowserRuns();
    // clang-format off
    clockHeld = EM_ASM_INT({ return Module.heldClock ? 1 : 0; }) != 0;
    // clang-format on
    if (clockHeld)
        tickSource = heldTicks;
    startBrowserSound();
    if (clockHeld)
        return; // the test runs each pass itself
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, focusChanged);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, focusChanged);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, visibilityChanged);
    emscripten_set_main_loop(runPass, 0, 0);
    followPage();
}
