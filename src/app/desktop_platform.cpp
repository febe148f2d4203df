// The desktop window: the frame scaled by whole pixels to fit today's
// screens, frames paced to a rate, pause and restart keys.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "../game/clock.h"
#include "../game/game.h"
#include "../game/input.h"
#include "desktop_options.h"
#include "desktop_records.h"
#include "desktop_runs.h"
#include "desktop_scale.h"
#include "desktop_sound.h"
#include "desktop_window.h"
#include "desktop_windowplace.h"
#include "pause.h"
#include "platform.h"
#include "startup.h"

namespace {

SDL_Surface* window = nullptr;
// What every drawing routine writes: the window itself at scale 1, else a
// surface of its own that presentFrame scales into the window.
SDL_Surface* frame = nullptr;
int scale = 1;
int left = 0;
int top = 0;

// The keyboard gone (or the window iconified) and not back yet, since
// focusAwaySince. It pauses only once it has stayed away a while: a window
// manager or the pointer handing the focus out and back in may take more
// than one pass of the loop on a loaded machine.
const Uint32 FOCUS_GRACE_MS = 250;
bool focusAway = false;
Uint32 focusAwaySince = 0;

// The window as the player left it: fullscreen or not, and the size of the
// window to go back to. The desktop's size is read before the first mode is
// set, as SDL tells the current mode's size afterwards.
bool fullscreenNow = false;
int windowW = 0;
int windowH = 0;
int desktopW = -1;
int desktopH = -1;
// Where the window was before fullscreen, to put it back there.
WindowPlace placeBefore;
// The release of the key that last made the window fullscreen or back (the
// Return of Alt+Return) is not that key's own action: not the next level.
bool swallowingRelease = false;
SDLKey releaseSwallowed = SDLK_UNKNOWN;

// Frame k of the current run of paced frames is due at paceStart + k * 1000 / fps.
bool pacing = false;
Uint32 paceStart = 0;
int paceCount = 0;

void setTitleAndIcon()
{
    SDL_WM_SetCaption("rollaway", "rollaway");
    // The icon is optional: a game without it just has the desktop's default.
    if (access("icon.bmp", R_OK) == 0) {
        if (SDL_Surface* icon = SDL_LoadBMP("icon.bmp")) {
            SDL_WM_SetIcon(icon, nullptr);
            SDL_FreeSurface(icon);
        }
    }
}

// The desktop's size, read while no mode is set (SDL tells the mode's size
// once there is one), or 0 x 0 when the video driver does not tell.
void desktopSize(int* w, int* h)
{
    if (desktopW < 0 || !SDL_GetVideoSurface()) {
        const SDL_VideoInfo* info = SDL_GetVideoInfo();
        desktopW = info ? info->current_w : 0;
        desktopH = info ? info->current_h : 0;
    }
    *w = desktopW;
    *h = desktopH;
}

// The largest whole scale of the frame a w x h surface holds (at most `most`
// when that is above 0), centred.
void layOut(int w, int h, int most)
{
    const int byWidth = w / FRAME_W;
    const int byHeight = h / FRAME_H;
    scale = byWidth < byHeight ? byWidth : byHeight;
    if (scale < 1)
        scale = 1;
    if (most > 0 && most < scale)
        scale = most;
    left = (w - FRAME_W * scale) / 2;
    top = (h - FRAME_H * scale) / 2;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
}

void showFrame()
{
    const bool lock = SDL_MUSTLOCK(window);
    if (lock && SDL_LockSurface(window) < 0)
        return;
    scaleFrame(frame, window, scale, left, top);
    if (lock)
        SDL_UnlockSurface(window);
    SDL_UpdateRect(window, left, top, FRAME_W * scale, FRAME_H * scale);
}

// Sleeps until the next frame is due. A loop that has fallen more than a
// frame behind (a slow frame, a pause) starts its schedule anew instead of
// rushing to catch up.
void paceFrame()
{
    const int fps = desktopOptions.fps;
    if (fps <= 0)
        return;
    const Uint32 now = SDL_GetTicks();
    if (!pacing) {
        pacing = true;
        paceStart = now;
        paceCount = 0;
    }
    ++paceCount;
    const Uint32 due = paceStart + static_cast<Uint32>(paceCount * 1000 / fps);
    const Sint32 wait = static_cast<Sint32>(due - now);
    if (wait > 0)
        SDL_Delay(static_cast<Uint32>(wait));
    else if (-wait > 1000 / fps) {
        paceStart = now;
        paceCount = 0;
    }
    if (paceCount >= fps) {
        paceStart += 1000;
        paceCount -= fps;
    }
}

bool waitWhilePaused()
{
    drawPausedFrame();
    if (frame == window)
        SDL_UpdateRect(window, 0, 0, FRAME_W, FRAME_H);
    else
        showFrame();
    pauseDesktopSound(true);
    SDL_Event event;
    while (gamePaused()) {
        // SDL polls the queue every 10 ms inside: next to no CPU. Should
        // the wait itself fail, keep waiting the same way.
        if (!SDL_WaitEvent(&event)) {
            SDL_Delay(10);
            continue;
        }
        if (!takeEvent(event))
            return false;
    }
    pauseDesktopSound(false);
    pacing = false;
    // Going on takes a key, so the keyboard is back: the loss is over.
    focusAway = false;
    return true;
}

// Sets a mode of the frame's own surface (never the --scale 1 window, which
// is the frame), black around the frame and the frame shown.
bool setMode(bool full, int w, int h)
{
    // Never smaller than the frame: it is written whole.
    w = w < FRAME_W ? FRAME_W : w;
    h = h < FRAME_H ? FRAME_H : h;
    SDL_Surface* next = SDL_SetVideoMode(w, h, 32, full ? SDL_FULLSCREEN : SDL_RESIZABLE);
    if (!next)
        return false;
    window = next;
    askedWindowSize(window->w, window->h);
    fullscreenNow = full;
    // --fullscreen keeps to a smaller --scale given with it; F11 and a
    // window given a new size take the largest scale that fits.
    layOut(window->w, window->h, full && desktopOptions.fullscreen ? desktopOptions.scale : 0);
    if (!full) {
        windowW = window->w;
        windowH = window->h;
    }
    SDL_ShowCursor(0);
    SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
    showFrame();
    SDL_UpdateRect(window, 0, 0, 0, 0);
    return true;
}

void toggleFullscreen()
{
    if (frame == window) {
        // The --scale 1 window is the frame itself: from now on the frame is
        // a surface of its own, holding what the window showed. Its layout
        // is the one the images were converted to in X11's usual depths.
        SDL_Surface* own = SDL_CreateRGBSurface(SDL_SWSURFACE, FRAME_W, FRAME_H, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        if (!own)
            return;
        SDL_BlitSurface(window, nullptr, own, nullptr);
        frame = own;
        game.screen = own;
        windowW = FRAME_W;
        windowH = FRAME_H;
    }
    int w = windowW;
    int h = windowH;
    if (!fullscreenNow) {
        placeBefore = readWindowPlace();
        desktopSize(&w, &h);
        if (w < FRAME_W || h < FRAME_H) {
            w = 640;
            h = 480;
        }
    }
    // Back from fullscreen the window goes where it was, maximised if it
    // was. Where that is not known (a game started fullscreen), SDL centres
    // it, unless the player placed it with SDL_VIDEO_WINDOW_POS: a window as
    // large as the screen would otherwise keep its corner and reach past it.
    const bool back = fullscreenNow;
    const bool centre =
        back && !placeBefore.known && !std::getenv("SDL_VIDEO_CENTERED") && !std::getenv("SDL_VIDEO_WINDOW_POS");
    if (centre)
        setenv("SDL_VIDEO_CENTERED", "1", 1);
    if (!setMode(!fullscreenNow, w, h))
        setMode(fullscreenNow, fullscreenNow ? w : windowW, fullscreenNow ? h : windowH);
    if (centre)
        unsetenv("SDL_VIDEO_CENTERED");
    if (back && !fullscreenNow)
        putWindowBack(placeBefore);
    pacing = false;
}

// F11 or Alt+Return, and a window given a new size (maximised, or its edge
// dragged): true when the event was one of these.
bool takeWindowEvent(const SDL_Event& event)
{
    if (event.type == SDL_VIDEORESIZE) {
        if (frame != window && !fullscreenNow)
            setMode(false, event.resize.w, event.resize.h);
        return true;
    }
    if (event.type == SDL_KEYUP && swallowingRelease && event.key.keysym.sym == releaseSwallowed) {
        swallowingRelease = false;
        return true;
    }
    const Control* control = controlOfEvent(event);
    if (!control || control->action != ACTION_FULLSCREEN)
        return false;
    // Only a key with an action of its own on release needs it swallowed.
    if (control->source == FROM_KEY) {
        releaseSwallowed = event.key.keysym.sym;
        swallowingRelease = controlOfKey(releaseSwallowed, KMOD_NONE, false) != nullptr;
    }
    toggleFullscreen();
    return true;
}

} // namespace

int fitScale(int desktopWidth, int desktopHeight)
{
    // Room for a title bar and a panel: 1366x768 takes 3 (720 of 768
    // pixels), 1920x1080 takes 4.
    const int byWidth = (desktopWidth - 16) / FRAME_W;
    const int byHeight = (desktopHeight - 48) / FRAME_H;
    const int n = byWidth < byHeight ? byWidth : byHeight;
    return n > 1 ? n : 1;
}

void requireDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return;
    }
    std::fputs(
        "rollaway: no display: DISPLAY is not set; start the game on a desktop, or choose a video "
        "driver with SDL_VIDEODRIVER\n",
        stderr);
    std::exit(1);
}

SDL_Surface* desktopWindow()
{
    return window;
}

int desktopScale()
{
    return scale;
}

int desktopLeft()
{
    return left;
}

int desktopTop()
{
    return top;
}

SDL_Surface* openScreen()
{
    if (frame && frame != window)
        SDL_FreeSurface(frame);
    frame = nullptr;
    pacing = false;
    focusAway = false;
    swallowingRelease = false;
    setTitleAndIcon();
    const DesktopOptions& options = desktopOptions;
    left = 0;
    top = 0;
    fullscreenNow = options.fullscreen;
    placeBefore = WindowPlace();
    // Read now, before any mode: fullscreen from the --scale 1 window needs it.
    int w;
    int h;
    desktopSize(&w, &h);
    if (options.scale == 1 && !options.fullscreen) {
        // The window is the frame, drawn straight into as on the handset:
        // exactly the window the game always had, of a fixed size.
        scale = 1;
        window = SDL_SetVideoMode(FRAME_W, FRAME_H, 32, 0);
        SDL_ShowCursor(0);
        frame = window;
        return frame;
    }
    frame = SDL_CreateRGBSurface(SDL_SWSURFACE, FRAME_W, FRAME_H, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (!frame)
        return nullptr;
    SDL_FillRect(frame, nullptr, 0);
    const int windowScale = options.scale > 0 ? options.scale : fitScale(w, h);
    windowW = FRAME_W * windowScale;
    windowH = FRAME_H * windowScale;
    if (options.fullscreen && (w < FRAME_W || h < FRAME_H)) {
        w = 640;
        h = 480;
    }
    const bool opened = options.fullscreen ? setMode(true, w, h) : setMode(false, windowW, windowH);
    if (!opened) {
        SDL_FreeSurface(frame);
        frame = nullptr;
        window = nullptr;
    }
    return frame;
}

// Any BMP a paint program writes, by SDL's reader.
SDL_Surface* openImage(const char* name, bool* notFound, const char** reason)
{
    SDL_Surface* image = readImage(name, game.screen->format, notFound);
    *reason = SDL_GetError();
    return image;
}

void presentFrame()
{
    if (frame != window)
        showFrame();
    paceFrame();
}

bool takePlatformEvent(const SDL_Event& event)
{
    if (takeWindowEvent(event) || takeRunEvent(event) || takePauseKey(event) || takeSoundEvent(event))
        return true;
    switch (event.type) {
    case SDL_ACTIVEEVENT:
        // Losing the keyboard or being iconified pauses; the pointer leaving
        // the window does not. Coming back waits for P.
        if (event.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) {
            if (!event.active.gain && !focusAway)
                focusAwaySince = static_cast<Uint32>(readTicks());
            focusAway = !event.active.gain;
        }
        return true;
    default: return false;
    }
}

bool runDesktopPass()
{
    if (gamePaused())
        return waitWhilePaused();
    const bool goesOn = runOneFrame();
    afterDesktopSoundFrame();
    if (!goesOn)
        return false;
    if (!afterRunsPass())
        return false;
    // Going on (waitWhilePaused) ends the loss that paused, whether or not
    // the focus was seen coming back.
    if (focusAway && static_cast<Uint32>(readTicks()) - focusAwaySince >= FOCUS_GRACE_MS)
        pauseGame();
    return true;
}

void runMainLoop()
{
    enterLevelFolder();
    // The first frame loads the level; a missing one falls back to level 0.
    game.levelNumber = desktopOptions.startLevel;
    startRuns();
    openDesktopSound();
    while (runDesktopPass()) {}
    closeDesktopSound();
    closeDesktopRecords();
    // A replay that went otherwise than its run is a failure, for scripts too.
    if (const int status = runsExitStatus())
        std::exit(status);
}
