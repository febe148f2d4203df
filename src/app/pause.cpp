#include "pause.h"

#include <string>

#include "../game/clock.h"
#include "../game/events.h"
#include "../game/game.h"
#include "../game/input.h"
#include "../play/phases.h"
#include "../render/font.h"
#include "../render/pixels.h"

namespace {

bool paused = false;
int pausedAt = 0;
const char* shownPausedLine = "";

// The pen's advance over a text, as drawText moves it.
int textWidth(const char* text)
{
    int width = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        width += *p == ' ' ? game.font->w / 2 : *p > 32 ? game.glyphWidth[*p - 33] : 0;
    return width;
}

// The line above the foot, for the pause hint while the note is shown.
const int ABOVE_FOOT_Y = FOOT_Y - 17;

// A foot line may take the frame's width but for a margin of 5 pixels each
// side, as the status lines keep; its shadow is one pixel more.
bool fitsFoot(const std::string& text)
{
    return textWidth(text.c_str()) + 1 <= 320 - 10;
}

} // namespace

bool gamePaused()
{
    return paused;
}

void pauseGame()
{
    if (paused)
        return;
    paused = true;
    pausedAt = readTicks();
    notePaused();
}

void resumeGame()
{
    if (!paused)
        return;
    paused = false;
    // Modulo 2^32, as every time difference of the game.
    const Uint32 away = static_cast<Uint32>(readTicks()) - static_cast<Uint32>(pausedAt);
    game.simClock = static_cast<int>(static_cast<Uint32>(game.simClock) + away);
    game.levelStartTime = static_cast<int>(static_cast<Uint32>(game.levelStartTime) + away);
    game.phaseStartTime = static_cast<int>(static_cast<Uint32>(game.phaseStartTime) + away);
    noteResumed(static_cast<int>(away));
}

void drawPausedFrame()
{
    SDL_Surface* screen = game.screen;
    const bool lock = mustLockNow(screen);
    if (lock && SDL_LockSurface(screen) < 0)
        return;
    for (int y = 0; y < 240; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + y * screen->pitch);
        for (int x = 0; x < 320; ++x)
            row[x] = (row[x] & 0xFEFEFEu) >> 1;
    }
    // "Paused — press P", or what a tap does where it goes on, at the foot
    // of the frame: the ball rolls in the middle and the board's own lines are at the top. The font has no dash
    // that long, so two hyphens drawn end to end make it.
    const char* first = "Paused ";
    const char* last = tapGoesOn ? " tap to go on" : " press P";
    shownPausedLine = tapGoesOn ? "Paused \u2014 tap to go on" : "Paused \u2014 press P";
    const int hyphen = game.glyphWidth['-' - 33];
    const int dash = 2 * hyphen - 1;
    const int width = textWidth(first) + dash + textWidth(last);
    int x = 160 - width / 2;
    const int y = footNote ? ABOVE_FOOT_Y : FOOT_Y;
    drawText(x, y, first);
    x += textWidth(first);
    drawText(x, y, "-");
    drawText(x + hyphen - 1, y, "-");
    drawText(x + dash, y, last);
    if (lock)
        SDL_UnlockSurface(screen);
}

bool tapGoesOn = false;

const char* pausedLine()
{
    return shownPausedLine;
}

std::string fitFootLine(const char* whole, const char* brief, int* x)
{
    std::string text = whole;
    if (!fitsFoot(text))
        text = brief;
    if (!fitsFoot(text)) {
        while (!text.empty() && !fitsFoot(text + "..."))
            text.pop_back();
        text += "...";
    }
    *x = 160 - textWidth(text.c_str()) / 2;
    return text;
}

const char* footNote = nullptr;
const char* footNoteBrief = nullptr;

void drawFootNote()
{
    if (!footNote)
        return;
    int x = 0;
    const std::string text = fitFootLine(footNote, footNoteBrief ? footNoteBrief : footNote, &x);
    SDL_Surface* screen = game.screen;
    const bool lock = SDL_MUSTLOCK(screen);
    if (lock && SDL_LockSurface(screen) < 0)
        return;
    drawText(x, FOOT_Y, text.c_str());
    if (lock)
        SDL_UnlockSurface(screen);
    // A screen that is the window itself has been shown already, without
    // the note: show its foot again (for any other surface SDL does nothing).
    SDL_UpdateRect(screen, 0, FOOT_Y, 320, 240 - FOOT_Y);
}

bool takePauseKey(const SDL_Event& event)
{
    switch (actionOfEvent(event)) {
    case ACTION_PAUSE:
        if (gamePaused())
            resumeGame();
        else
            pauseGame();
        return true;
    case ACTION_RESTART:
        // A paused game stays as it is until it goes on.
        if (!gamePaused())
            requestRestart();
        return true;
    default: return false;
    }
}
