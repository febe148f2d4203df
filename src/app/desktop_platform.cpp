// The desktop window: the frame scaled by whole pixels to fit today's
// screens, frames paced to a rate, pause and restart keys.
#include <unistd.h>

#include "../game/game.h"
#include "desktop_options.h"
#include "desktop_scale.h"
#include "desktop_window.h"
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

// A loss of focus seen in this pass's events; a gain in the same pass
// takes it back (a window manager, or the pointer, handing the focus over
// sends both at once).
bool focusLost = false;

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

// The desktop's size before any mode is set, or 0 x 0 when the video driver
// does not tell.
void desktopSize(int* w, int* h)
{
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    *w = info ? info->current_w : 0;
    *h = info ? info->current_h : 0;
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

// Return, Space or Start released: the next level, which must wait while
// the game is paused.
bool asksNextLevel(const SDL_Event& event)
{
    if (event.type == SDL_KEYUP)
        return event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_SPACE;
    return event.type == SDL_JOYBUTTONUP && event.jbutton.button == 8;
}

bool waitWhilePaused()
{
    drawPausedFrame();
    if (frame == window)
        SDL_UpdateRect(window, 0, 0, FRAME_W, FRAME_H);
    else
        showFrame();
    SDL_Event event;
    while (gamePaused()) {
        // SDL polls the queue every 10 ms inside: next to no CPU. Should
        // the wait itself fail, keep waiting the same way.
        if (!SDL_WaitEvent(&event)) {
            SDL_Delay(10);
            continue;
        }
        bool quit = false;
        if (!takePlatformEvent(event, quit))
            quit = handleEvent(event);
        if (quit)
            return false;
    }
    pacing = false;
    return true;
}

} // namespace

int fitScale(int desktopWidth, int desktopHeight)
{
    // A tenth of the desktop's height (and width) stays free for panels
    // and the window's title bar.
    const int byWidth = desktopWidth * 9 / 10 / FRAME_W;
    const int byHeight = desktopHeight * 9 / 10 / FRAME_H;
    const int n = byWidth < byHeight ? byWidth : byHeight;
    return n > 1 ? n : 1;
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
    setTitleAndIcon();
    const DesktopOptions& options = desktopOptions;
    left = 0;
    top = 0;
    if (options.fullscreen) {
        int w;
        int h;
        desktopSize(&w, &h);
        if (w < FRAME_W || h < FRAME_H) {
            w = 640;
            h = 480;
        }
        window = SDL_SetVideoMode(w, h, 32, SDL_FULLSCREEN);
        if (window) {
            // The largest whole scale the screen holds; a smaller one when asked.
            const int byWidth = window->w / FRAME_W;
            const int byHeight = window->h / FRAME_H;
            scale = byWidth < byHeight ? byWidth : byHeight;
            if (scale < 1)
                scale = 1;
            if (options.scale > 0 && options.scale < scale)
                scale = options.scale;
            left = (window->w - FRAME_W * scale) / 2;
            top = (window->h - FRAME_H * scale) / 2;
        }
    } else {
        scale = options.scale;
        if (scale == 0) {
            int w;
            int h;
            desktopSize(&w, &h);
            scale = fitScale(w, h);
        }
        window = SDL_SetVideoMode(FRAME_W * scale, FRAME_H * scale, 32, 0);
    }
    SDL_ShowCursor(0);
    if (!window)
        return nullptr;
    if (scale == 1 && !options.fullscreen) {
        frame = window;
        return frame;
    }
    frame = SDL_CreateRGBSurface(SDL_SWSURFACE, FRAME_W, FRAME_H, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (frame && options.fullscreen) {
        SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
        SDL_Flip(window);
    }
    return frame;
}

// Images are drawn as loaded on the desktop.
void prepareImage(SDL_Surface*) {}

void presentFrame()
{
    if (frame != window)
        showFrame();
    paceFrame();
}

bool takePlatformEvent(const SDL_Event& event, bool& quit)
{
    (void)quit;
    if (takePauseKey(event))
        return true;
    switch (event.type) {
    case SDL_ACTIVEEVENT:
        // Losing the keyboard or being iconified pauses; the pointer leaving
        // the window does not. Coming back waits for P.
        if (event.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE))
            focusLost = !event.active.gain;
        return true;
    default:
        return gamePaused() && asksNextLevel(event);
    }
}

bool runDesktopPass()
{
    if (gamePaused())
        return waitWhilePaused();
    focusLost = false;
    if (!runOneFrame())
        return false;
    if (focusLost)
        pauseGame();
    return true;
}

void runMainLoop()
{
    enterLevelFolder();
    // The first frame loads the level; a missing one falls back to level 0.
    game.levelNumber = desktopOptions.startLevel;
    while (runDesktopPass()) {
    }
}
