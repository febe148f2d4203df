#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/desktop_datafolder.h"
#include "app/desktop_options.h"
#include "app/desktop_records.h"
#include "app/desktop_scale.h"
#include "app/desktop_window.h"
#include "app/handset.h"
#include "app/pause.h"
#include "app/platform.h"
#include "app/startup.h"
#include "asset_fixture.h"
#include "game/clock.h"
#include "game/game.h"
#include "game/hint.h"
#include "level/runfile.h"
#include "play/phases.h"
#include "play_moment.h"

// The Screen tests' video driver leaves the last picture in a new mode, as
// a driver may (SDL 1.2's own clears it): the game must clear around the
// frame itself. Every other test gets SDL's mode as it is.
static bool staleModes = false;

extern "C" SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    using SetVideoMode = SDL_Surface* (*)(int, int, int, Uint32);
    static const SetVideoMode sdl = reinterpret_cast<SetVideoMode>(dlsym(RTLD_NEXT, "SDL_SetVideoMode"));
    SDL_Surface* surface = sdl(width, height, bpp, flags);
    if (surface && staleModes)
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x80, 0x40, 0x20));
    return surface;
}

namespace {

Uint32& pixel(SDL_Surface* s, int x, int y)
{
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}

// A frame where every pixel differs from its neighbours.
void fillPattern(SDL_Surface* frame)
{
    Uint32 seed = 12345;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            seed = seed * 1103515245u + 12345u;
            pixel(frame, x, y) = (seed >> 8) & 0xFFFFFFu;
        }
}

TEST(FitScale, LeavesRoomForPanels)
{
    struct Case {
        int w, h, scale;
    };
    // clang-format off
    const Case cases[] = {
        {1920, 1080, 4}, {1366, 768, 3}, {2560, 1440, 5}, {3840, 2160, 8}, {1280, 800, 3},
        {640, 480, 1},   {800, 600, 2},  {1024, 768, 3},  {320, 240, 1},   {0, 0, 1},
        {2560, 1600, 6}, {1280, 720, 2},
        // Where the width decides: a window exactly as wide as the screen
        // would put its border past the edge.
        {1280, 1024, 3}, {960, 1200, 2}, {640, 1024, 1},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(fitScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST(ScaleFrame, EveryBlockIsItsFramePixelAndNothingElseIsWritten)
{
    SDL_Surface* frame = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(frame, nullptr);
    fillPattern(frame);
    struct Case {
        int scale, left, top;
        Uint32 rmask, bmask; // another layout of the window is converted
    };
    // clang-format off
    const Case cases[] = {
        {1, 3, 2, 0xFF0000, 0xFF}, {2, 0, 0, 0xFF0000, 0xFF}, {3, 5, 1, 0xFF0000, 0xFF},
        {4, 0, 60, 0xFF0000, 0xFF}, {7, 2, 3, 0xFF0000, 0xFF}, {3, 1, 1, 0xFF, 0xFF0000},
    };
    // clang-format on
    for (const Case& c : cases) {
        const int w = 320 * c.scale + c.left + 3;
        const int h = 240 * c.scale + c.top + 2;
        SDL_Surface* out = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, c.rmask, 0xFF00, c.bmask, 0);
        ASSERT_NE(out, nullptr);
        SDL_FillRect(out, nullptr, 0xABCDEF);
        scaleFrame(frame, out, c.scale, c.left, c.top);
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int fx = x - c.left;
                const int fy = y - c.top;
                Uint32 want = 0xABCDEF;
                if (fx >= 0 && fy >= 0 && fx < 320 * c.scale && fy < 240 * c.scale) {
                    const Uint32 p = pixel(frame, fx / c.scale, fy / c.scale);
                    want = SDL_MapRGB(out->format, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
                }
                wrong += pixel(out, x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0) << "scale " << c.scale << " at " << c.left << "," << c.top;
        SDL_FreeSurface(out);
    }
    SDL_FreeSurface(frame);
}

// The real window of the dummy video driver, its frame drawn by the game.
class Window : public AssetFolder {
protected:
    void SetUp() override
    {
        AssetFolder::SetUp();
        if (gamePaused())
            resumeGame();
        desktopOptions = DesktopOptions();
        desktopOptions.fps = 0;
        tickSource = testClock;
        clockValue = 1000;
    }
    void TearDown() override
    {
        if (gamePaused())
            resumeGame();
        desktopOptions = DesktopOptions();
        tickSource = SDL_GetTicks;
        AssetFolder::TearDown();
    }
    void open(int scale)
    {
        desktopOptions.scale = scale;
        game.screen = openScreen();
        ASSERT_NE(game.screen, nullptr) << SDL_GetError();
        loadAssets();
    }
    // Pushes an event for the next pass to handle.
    static void push(Uint8 type, SDLKey key)
    {
        SDL_Event event = SDL_Event();
        event.type = type;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
    static void press(SDLKey key) { push(SDL_KEYDOWN, key); }
    static void release(SDLKey key) { push(SDL_KEYUP, key); }
    // One pass 16 ms after the last.
    static bool pass()
    {
        const bool on = runDesktopPass();
        clockValue += 16;
        return on;
    }
    // Passes until the phase is reached (or a minute of game time went by).
    static void passUntil(Phase phase)
    {
        for (int i = 0; i < 4000 && game.phase != phase; ++i)
            ASSERT_TRUE(pass());
        ASSERT_EQ(game.phase, phase);
    }

    static int clockValue;
    static Uint32 testClock() { return static_cast<Uint32>(clockValue); }
};
int Window::clockValue = 0;

TEST_F(Window, ScaleOneDrawsIntoTheWindowItself)
{
    open(1);
    EXPECT_EQ(game.screen, desktopWindow());
    EXPECT_EQ(SDL_GetVideoSurface(), game.screen);
    EXPECT_EQ(game.screen->w, 320);
    EXPECT_EQ(game.screen->h, 240);
}

TEST_F(Window, ScaledWindowShowsEachFramePixelAsABlock)
{
    for (int scale : {2, 3}) {
        open(scale);
        SDL_Surface* window = desktopWindow();
        ASSERT_NE(game.screen, window);
        ASSERT_EQ(window, SDL_GetVideoSurface());
        ASSERT_EQ(window->w, 320 * scale);
        ASSERT_EQ(window->h, 240 * scale);
        // The frame is the 320x240 32-bit surface every drawing routine expects.
        EXPECT_EQ(game.screen->w, 320);
        EXPECT_EQ(game.screen->h, 240);
        EXPECT_EQ(game.screen->format->BitsPerPixel, 32);
        EXPECT_EQ(game.screen->format->Rmask, 0xFF0000u);
        EXPECT_EQ(game.screen->format->Bmask, 0xFFu);
        ASSERT_TRUE(pass()); // Get ready, drawn and presented
        int wrong = 0;
        for (int y = 0; y < window->h; ++y)
            for (int x = 0; x < window->w; ++x)
                wrong += pixel(window, x, y) != pixel(game.screen, x / scale, y / scale);
        EXPECT_EQ(wrong, 0) << "scale " << scale;
    }
}

TEST_F(Window, PausedFrameIsTheLastOneDimmedWithPaused)
{
    open(2);
    ASSERT_TRUE(pass());
    // The pass draws its frame, then takes the P.
    press(SDLK_p);
    ASSERT_TRUE(pass());
    ASSERT_TRUE(gamePaused());
    std::vector<Uint32> last;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            last.push_back(pixel(game.screen, x, y));
    // The paused pass shows the paused frame and waits for the Pause key.
    press(SDLK_PAUSE);
    ASSERT_TRUE(pass());
    EXPECT_FALSE(gamePaused());
    // Away from the text, at the foot and clear of the ball in the middle,
    // every pixel is half as bright; the text is there, wider than "Paused".
    SDL_Surface* window = desktopWindow();
    int dimmed = 0;
    int text = 0;
    int textLeft = 320;
    int textRight = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const Uint32 shown = pixel(window, 2 * x + 1, 2 * y + 1);
            const bool same = shown == ((last[static_cast<size_t>(y * 320 + x)] & 0xFEFEFEu) >> 1);
            if (y >= 212 && y < 240 && x >= 60 && x < 260) {
                text += !same;
                if (!same) {
                    textLeft = std::min(textLeft, x);
                    textRight = std::max(textRight, x);
                }
            } else {
                dimmed += same;
            }
        }
    }
    EXPECT_EQ(dimmed, 320 * 240 - 28 * 200);
    EXPECT_GT(text, 60);
    EXPECT_GT(textRight - textLeft, 100);
    EXPECT_LT(std::abs((textLeft + textRight) / 2 - 160), 4) << textLeft << ".." << textRight;
}

class Pausing : public Window {
protected:
    void SetUp() override
    {
        Window::SetUp();
        // One colour for the tunnel, so that its picture does not depend on
        // the time and frames of runs at other times can be compared.
        writeImage("texture17.bmp", 256, 256, 32, [](int, int) { return Uint32{0x4080C0}; });
        writeLevel(0, "S_o__o___o__E\n@20@Pausing@");
        // The ball's dots come from rand(): both runs get the same ones.
        std::srand(1);
        open(1);
    }

    // Plays level 0 with the right arrow held, a frame every 16 ms, until 3 s
    // into its results; pauses of ms milliseconds start after the given frames.
    std::vector<Moment> play(const std::vector<std::pair<int, int>>& pauses, std::vector<Uint32>* last)
    {
        std::vector<Moment> moments;
        press(SDLK_RIGHT);
        int finishedFrames = 0;
        for (int frame = 0; frame < 5000 && finishedFrames < 190; ++frame) {
            int pauseFor = -1;
            for (const auto& p : pauses)
                if (p.first == frame)
                    pauseFor = p.second;
            if (pauseFor >= 0)
                press(SDLK_p);
            const int drawnAt = clockValue;
            EXPECT_TRUE(runDesktopPass());
            moments.push_back({game.phase, game.ballX, game.ballY, game.score, game.coinsTaken,
                               game.simClock - game.levelStartTime, drawnAt - game.phaseStartTime});
            if (pauseFor >= 0) {
                EXPECT_TRUE(gamePaused()) << "frame " << frame;
                clockValue += pauseFor;
                press(SDLK_p);
                EXPECT_TRUE(runDesktopPass());
                EXPECT_FALSE(gamePaused());
            }
            clockValue += 16;
            finishedFrames += game.phase == PHASE_FINISHED;
        }
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                last->push_back(pixel(game.screen, x, y));
        return moments;
    }
};

TEST_F(Pausing, ThreeSecondPausesChangeNothingOfThePlay)
{
    std::vector<Uint32> plainFrame;
    const std::vector<Moment> plain = play({}, &plainFrame);
    ASSERT_EQ(plain.back().phase, PHASE_FINISHED);
    ASSERT_EQ(plain.back().coinsTaken, 3);

    // Pauses in Get ready, Go, play (twice, one frame apart) and the results.
    const int goFrame = 64;
    int playFrame = 0;
    int finishedFrame = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (!playFrame && plain[i].phase == PHASE_PLAYING)
            playFrame = static_cast<int>(i) + 20;
        if (!finishedFrame && plain[i].phase == PHASE_FINISHED)
            finishedFrame = static_cast<int>(i) + 40;
    }
    ASSERT_EQ(plain[goFrame].phase, PHASE_GO);
    // The same run again from the start, at other times of the clock.
    game = Game();
    clockValue = 77777;
    game.screen = openScreen();
    ASSERT_NE(game.screen, nullptr);
    std::srand(1);
    loadAssets();
    std::vector<Uint32> pausedFrame;
    const std::vector<Moment> paused = play(
        {{10, 3000}, {goFrame, 3000}, {playFrame, 3000}, {playFrame + 1, 1234}, {finishedFrame, 3000}}, &pausedFrame);
    ASSERT_EQ(paused.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(paused[i], plain[i]) << "frame " << i;
    // The last frame, the results lines among it, is the same to the pixel.
    EXPECT_TRUE(pausedFrame == plainFrame);
}

TEST_F(Pausing, EscStillQuitsAndNextLevelWaits)
{
    passUntil(PHASE_PLAYING);
    press(SDLK_RIGHT);
    passUntil(PHASE_FINISHED);
    press(SDLK_p);
    ASSERT_TRUE(pass());
    release(SDLK_RETURN);
    press(SDLK_r);
    release(SDLK_ESCAPE);
    EXPECT_FALSE(pass());
    // Neither Return nor R did anything while paused.
    EXPECT_EQ(game.nextPhase, PHASE_FINISHED);
    EXPECT_EQ(game.levelNumber, 0);
}

struct FocusCase {
    const char* name;
    // Each event comes after the given milliseconds of passes (16 ms apart).
    struct Event {
        int after;
        Uint8 gain, state;
    };
    std::vector<Event> events;
    bool pauses;
};

void PrintTo(const FocusCase& c, std::ostream* os)
{
    *os << c.name;
}

class Focus : public Window, public ::testing::WithParamInterface<FocusCase> {
protected:
    static void pushFocus(Uint8 gain, Uint8 state)
    {
        SDL_Event event = SDL_Event();
        event.type = SDL_ACTIVEEVENT;
        event.active.gain = gain;
        event.active.state = state;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
    // Passes for ms milliseconds of the clock; false when one of them paused
    // (no pass is made while paused: it would wait for events).
    static bool passFor(int ms)
    {
        for (const int end = clockValue + ms; clockValue < end;) {
            if (gamePaused())
                return false;
            EXPECT_TRUE(pass());
        }
        return !gamePaused();
    }
};

TEST_P(Focus, LossPausesOnlyWhenItStaysAway)
{
    const FocusCase& c = GetParam();
    open(1);
    ASSERT_TRUE(pass());
    for (const FocusCase::Event& e : c.events) {
        passFor(e.after);
        pushFocus(e.gain, e.state);
    }
    // Well past the grace time: the loss is either back or paused by now.
    passFor(400);
    EXPECT_EQ(gamePaused(), c.pauses);
    if (!c.pauses)
        return;
    // Only P goes on, not the focus coming back; once going on, the loss
    // that paused it is over.
    pushFocus(1, SDL_APPINPUTFOCUS | SDL_APPACTIVE);
    press(SDLK_p);
    ASSERT_TRUE(pass());
    EXPECT_FALSE(gamePaused());
    EXPECT_TRUE(passFor(1000));
}

// "A quarter of a second or more": 249 ms away still plays, 250 ms pauses.
TEST_F(Focus, AwayAQuarterSecondToTheMillisecondPauses)
{
    struct Case {
        int away;
        bool pauses;
    };
    for (const Case c : {Case{249, false}, Case{250, true}}) {
        if (gamePaused())
            resumeGame();
        open(1);
        ASSERT_TRUE(pass());
        pushFocus(0, SDL_APPINPUTFOCUS);
        // This pass takes the loss, at its own time.
        const int lost = clockValue;
        ASSERT_TRUE(pass());
        clockValue = lost + c.away;
        ASSERT_TRUE(runDesktopPass());
        EXPECT_EQ(gamePaused(), c.pauses) << c.away << " ms away";
    }
}

TEST_F(Focus, PausedByALossGoesOnWithPAndStaysGoingWithoutAGain)
{
    open(1);
    ASSERT_TRUE(pass());
    pushFocus(0, SDL_APPINPUTFOCUS);
    EXPECT_FALSE(passFor(1000));
    press(SDLK_p);
    ASSERT_TRUE(pass());
    ASSERT_FALSE(gamePaused());
    EXPECT_TRUE(passFor(1000)) << "paused again without a new loss of focus";
}

const Uint8 KEYS = SDL_APPINPUTFOCUS;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Desktop, Focus,
    ::testing::Values(FocusCase{"KeyboardLost", {{0, 0, KEYS}}, true},
                      FocusCase{"Iconified", {{0, 0, SDL_APPACTIVE}}, true},
                      FocusCase{"PointerLeft", {{0, 0, SDL_APPMOUSEFOCUS}}, false},
                      FocusCase{"HandedOverAtOnce", {{0, 0, KEYS}, {0, 1, KEYS}}, false},
                      // Out in one pass and back in a later one, as under load.
                      FocusCase{"BackWithinAFewPasses", {{0, 0, KEYS}, {48, 1, KEYS}}, false},
                      FocusCase{"BackJustInTime", {{0, 0, KEYS}, {224, 1, KEYS}}, false},
                      FocusCase{"BackTooLate", {{0, 0, KEYS}, {320, 1, KEYS}}, true},
                      FocusCase{"BackAndLostAgain", {{0, 0, KEYS}, {0, 1, KEYS}, {0, 0, KEYS}}, true},
                      FocusCase{"LostTwiceCountsFromTheFirst", {{0, 0, KEYS}, {160, 0, KEYS}, {112, 1, KEYS}}, true},
                      FocusCase{"Gained", {{0, 1, KEYS | SDL_APPMOUSEFOCUS}}, false}),
    [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });
// clang-format on

class Restart : public Window {
protected:
    void SetUp() override
    {
        Window::SetUp();
        writeLevel(0, "S_o___E\n@20@Zero@");
        writeLevel(1, "S__E\n@20@One@");
        open(1);
    }
};

TEST_F(Restart, WhilePlayingBringsTheCoinsBackAndKeepsTheScore)
{
    for (SDLKey key : {SDLK_r, SDLK_BACKSPACE}) {
        if (game.phase != PHASE_PLAYING)
            passUntil(PHASE_PLAYING);
        press(SDLK_RIGHT);
        for (int i = 0; i < 4000 && game.coinsTaken == 0; ++i)
            ASSERT_TRUE(pass());
        ASSERT_EQ(game.coinsTaken, 1);
        ASSERT_EQ(game.phase, PHASE_PLAYING);
        const int score = game.score;
        press(key);
        ASSERT_TRUE(pass());
        // At once: the very next frame is the level again.
        ASSERT_TRUE(pass());
        EXPECT_EQ(game.phase, PHASE_GET_READY);
        EXPECT_EQ(game.levelNumber, 0);
        EXPECT_EQ(game.coinsTaken, 0);
        EXPECT_EQ(game.coins[0].taken, 0);
        EXPECT_EQ(game.score, score);
        EXPECT_EQ(game.ballX, game.startX);
        EXPECT_EQ(game.keyRight, 0);
    }
}

// A level maker saves the file and presses R, at any moment: whatever the
// phase, and whatever change of phase is already on its way, the very next
// frame is a new Get ready of the file as saved.
TEST_F(Restart, ReadsTheLevelAgainInEveryPhase)
{
    struct Case {
        const char* what;
        SDLKey steer;    // held from the start of play (SDLK_UNKNOWN: none)
        Phase phase;     // R comes in this phase,
        Phase requested; // with this one requested already
    };
    // clang-format off
    const Case cases[] = {
        {"Get ready",               SDLK_UNKNOWN, PHASE_GET_READY, PHASE_GET_READY},
        {"the end of Get ready",    SDLK_UNKNOWN, PHASE_GET_READY, PHASE_GO},
        {"Go!",                     SDLK_UNKNOWN, PHASE_GO,        PHASE_GO},
        {"the end of Go!",          SDLK_UNKNOWN, PHASE_GO,        PHASE_PLAYING},
        {"play",                    SDLK_UNKNOWN, PHASE_PLAYING,   PHASE_PLAYING},
        {"the step off the floor",  SDLK_LEFT,    PHASE_PLAYING,   PHASE_FALLING},
        {"a fall",                  SDLK_LEFT,    PHASE_FALLING,   PHASE_FALLING},
        {"the end of a fall",       SDLK_LEFT,    PHASE_FALLING,   PHASE_GET_READY},
        {"the results",             SDLK_RIGHT,   PHASE_FINISHED,  PHASE_FINISHED},
    };
    // clang-format on
    auto key = [](SDLKey sym) {
        SDL_Event event = SDL_Event();
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = sym;
        return event;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeLevel(0, "._S__E\n@20@Saved before@");
        game.levelNumber = 0;
        startPhases();
        bool steering = false;
        for (int i = 0; i < 4000 && !(game.phase == c.phase && game.nextPhase == c.requested); ++i) {
            ASSERT_TRUE(pass());
            if (game.phase == PHASE_PLAYING && c.steer != SDLK_UNKNOWN && !steering)
                steering = takeEvent(key(c.steer));
        }
        ASSERT_EQ(game.phase, c.phase);
        ASSERT_EQ(game.nextPhase, c.requested);
        ASSERT_STREQ(game.levelName, "Saved before");
        writeLevel(0, "._S__E\n@20@Saved after@");
        // Taken right after the frame that made the request, as the pass's
        // own event loop takes it.
        ASSERT_TRUE(takeEvent(key(SDLK_r)));
        const int now = clockValue;
        ASSERT_TRUE(pass());
        EXPECT_EQ(game.phase, PHASE_GET_READY);
        EXPECT_EQ(game.phaseStartTime, now);
        EXPECT_STREQ(game.levelName, "Saved after");
        EXPECT_EQ(game.levelNumber, 0);
        EXPECT_EQ(game.ballX, game.startX);
        EXPECT_EQ(game.ballY, game.startY);
        // A whole Get ready, then play goes on as after any restart.
        passUntil(PHASE_GO);
        EXPECT_GT(game.phaseStartTime - now, 1000);
    }
}

// At 0 frames a second a frame may take less than a millisecond: an R in
// the first frame of Get ready starts the next one at the same time. The
// finish counts for the file as saved, not for the one loaded before it.
TEST_F(Restart, InTheMillisecondGetReadyBeganTheFinishIsTheSavedFiles)
{
    setenv("XDG_DATA_HOME", (folder + "/data-home").c_str(), 1);
    openDesktopRecords(true);
    // The first frame of Get ready, and the R after it.
    press(SDLK_r);
    ASSERT_TRUE(runDesktopPass());
    ASSERT_EQ(game.phase, PHASE_GET_READY);
    ASSERT_STREQ(game.levelName, "Zero");
    const int began = game.phaseStartTime;
    writeLevel(0, "S__E\n@20@Saved@");
    ASSERT_TRUE(runDesktopPass());
    ASSERT_EQ(game.phaseStartTime, began) << "not the same millisecond";
    ASSERT_STREQ(game.levelName, "Saved");
    passUntil(PHASE_PLAYING);
    press(SDLK_RIGHT);
    passUntil(PHASE_FINISHED);
    char table[4096] = {};
    std::FILE* out = fmemopen(table, sizeof table - 1, "w");
    ASSERT_NE(out, nullptr);
    printDesktopRecords(out, ".");
    std::fclose(out);
    EXPECT_NE(std::strstr(table, "\n0 "), nullptr) << table;
    EXPECT_NE(std::strstr(table, " Saved\n"), nullptr) << table;
    EXPECT_EQ(std::strstr(table, "Zero"), nullptr) << table;
}

// A pause while the results show moves their start on; they are still the
// results of the one finish, counted once.
TEST_F(Restart, APauseDuringTheResultsCountsTheFinishOnce)
{
    setenv("XDG_DATA_HOME", (folder + "/data-home").c_str(), 1);
    openDesktopRecords(true);
    game.levelNumber = 0;
    passUntil(PHASE_PLAYING);
    press(SDLK_RIGHT);
    passUntil(PHASE_FINISHED);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(pass());
    press(SDLK_p);
    ASSERT_TRUE(pass());
    ASSERT_TRUE(gamePaused());
    clockValue += 3000;
    press(SDLK_p);
    ASSERT_TRUE(pass());
    ASSERT_FALSE(gamePaused());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(pass());
    ASSERT_EQ(game.phase, PHASE_FINISHED);
    char table[4096] = {};
    std::FILE* out = fmemopen(table, sizeof table - 1, "w");
    ASSERT_NE(out, nullptr);
    printDesktopRecords(out, ".");
    std::fclose(out);
    const char* row = std::strstr(table, "\n0 ");
    ASSERT_NE(row, nullptr) << table;
    int finishes = 0;
    char title[64] = {};
    ASSERT_EQ(std::sscanf(row, "%*s %*s %*d %d %63s", &finishes, title), 2) << table;
    EXPECT_EQ(finishes, 1) << table;
    EXPECT_STREQ(title, "Zero");
}

TEST_F(Restart, WhenFinishedPlaysThatLevelAgain)
{
    // On level 1, where one step back too many is level 0, not a level that
    // does not exist (which would fall back to level 0 anyway).
    writeLevel(2, "S__E\n@20@Two@");
    game.levelNumber = 1;
    press(SDLK_RIGHT);
    passUntil(PHASE_PLAYING);
    ASSERT_STREQ(game.levelName, "One");
    press(SDLK_RIGHT);
    passUntil(PHASE_FINISHED);
    const int score = game.score;
    ASSERT_GT(score, 100);
    // Twice before the next frame: still the same level, not the one before.
    press(SDLK_r);
    press(SDLK_r);
    ASSERT_TRUE(pass());
    ASSERT_TRUE(pass());
    EXPECT_EQ(game.phase, PHASE_GET_READY);
    EXPECT_EQ(game.levelNumber, 1);
    EXPECT_STREQ(game.levelName, "One");
    EXPECT_EQ(game.score, score);
    // Return goes on to the next level as before.
    passUntil(PHASE_PLAYING);
    press(SDLK_RIGHT);
    passUntil(PHASE_FINISHED);
    release(SDLK_RETURN);
    ASSERT_TRUE(pass());
    ASSERT_TRUE(pass());
    EXPECT_EQ(game.levelNumber, 2);
    EXPECT_STREQ(game.levelName, "Two");
}

// The application object with a command line (nullptr-ended), in the test's
// folder. Nothing on the heap: some of these end the process inside.
void makeApplication(const char* const* args)
{
    char* argv[8] = {const_cast<char*>("rollaway")};
    int argc = 1;
    for (; args[argc - 1] && argc < 7; ++argc)
        argv[argc] = const_cast<char*>(args[argc - 1]);
    argv[argc] = nullptr;
    // The records go into the test's folder, never the user's.
    char here[4096];
    if (getcwd(here, sizeof here))
        setenv("XDG_DATA_HOME", (std::string(here) + "/data-home").c_str(), 1);
    ZApplication app(argc, argv, ZApplication::GuiClient);
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(argv[1], nullptr);
}

// Some tests here end the process inside the application object or the
// loader, with the records of earlier tests no longer reachable; the game
// frees nothing at exit, so leak reports would only be noise.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

#define HINT "\nRun rollaway in the folder that holds its level files and images, or pass --data DIR\\.\n$"

class Application : public AssetFolder {
protected:
    void TearDown() override
    {
        missingFileHint = nullptr;
        desktopOptions = DesktopOptions();
        AssetFolder::TearDown();
    }
};

// The command line's --start, read by the application object, and the real
// main loop, left by an Esc queued before its first pass.
TEST_F(Application, StartOptionPicksTheFirstLevel)
{
    writeLevel(2, "S_E\n@9@Two@");
    const char* const args[] = {"--start", "2", "--scale", "1", "--fps", "0", nullptr};
    makeApplication(args);
    game.screen = openScreen();
    ASSERT_NE(game.screen, nullptr) << SDL_GetError();
    loadAssets();
    SDL_Event esc = SDL_Event();
    esc.type = SDL_KEYUP;
    esc.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&esc), 0);
    runMainLoop();
    EXPECT_EQ(game.levelNumber, 2);
    EXPECT_STREQ(game.levelName, "Two");
}

TEST_F(Application, DataChangesIntoTheFolder)
{
    ASSERT_EQ(mkdir("sub", 0755), 0);
    for (const char* name : {"sub/level0.txt", "sub/texture17.bmp", "sub/tiles2.bmp", "sub/font.bmp"})
        writeFile(name, "");
    const char* const args[] = {"--data", "sub", "--fps=30", nullptr};
    makeApplication(args);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(std::string(here), folder + "/sub");
    EXPECT_EQ(desktopOptions.fps, 30);
}

TEST_F(Application, DataFolderThatCannotBeUsedEndsWithTwo)
{
    const char* const args[] = {"--data=no/such/folder", nullptr};
    EXPECT_EXIT(makeApplication(args), ::testing::ExitedWithCode(2),
                "^rollaway: cannot change into the data folder 'no/such/folder': No such file or directory; "
                "see 'rollaway --help'\n$");
}

TEST_F(Application, HelpAndBadOptionsEndBeforeAnything)
{
    const char* const help[] = {"--help", nullptr};
    EXPECT_EXIT(makeApplication(help), ::testing::ExitedWithCode(0), "");
    const char* const bad[] = {"--scale", "0", nullptr};
    EXPECT_EXIT(makeApplication(bad), ::testing::ExitedWithCode(2),
                "^rollaway: option '--scale' needs a whole number from 1 to 16, not '0'; see 'rollaway --help'\n$");
}

// Only playing the levels needs level files: what is kept, and a run file
// (which carries its own level), are asked for in any folder. An empty one
// here: no levels, no images.
TEST_F(Application, QueriesNeedNoLevelFolder)
{
    ASSERT_EQ(mkdir("empty", 0755), 0);
    ASSERT_EQ(chdir("empty"), 0);
    struct Case {
        const char* args[4];
        int status;
    };
    // clang-format off
    const Case cases[] = {
        {{"--records", nullptr}, 0},
        {{"--records", "--data", ".", nullptr}, 0},
        // Playing needs the levels: said before any window.
        {{nullptr}, 1},
        {{"--watch", "0", nullptr}, 1},
        {{"--data", ".", nullptr}, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string line;
        for (const char* const* a = c.args; *a; ++a)
            line += std::string(" ") + *a;
        SCOPED_TRACE("rollaway" + line);
        EXPECT_EXIT(makeApplication(c.args), ::testing::ExitedWithCode(c.status), "");
    }

    RunRecord run;
    run.finished = true;
    run.title = "Its own";
    run.level = "S_E\n@9@Its own@";
    run.steps.assign(30, StepInput{STEP_RIGHT, 0, 0, 0});
    run.timeMs = 300;
    std::FILE* file = std::fopen("its-own.run", "wb");
    ASSERT_NE(file, nullptr);
    const std::string bytes = encodeRun(run);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    const char* const replay[] = {"--replay", "its-own.run", nullptr};
    makeApplication(replay);
    // Played with the images the game finds for a folder that has none.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_NE(imagesFolder(), nullptr);
    EXPECT_EQ(std::string(here), imagesFolder());
}

TEST_F(Application, MissingFilesSayHowToPointTheGameAtThem)
{
    const char* const none[] = {nullptr};
    makeApplication(none);
    std::remove("tiles2.bmp");
    EXPECT_EXIT(loadAssets(), ::testing::ExitedWithCode(1),
                "^Unable to load tiles2.bmp: Couldn't open tiles2.bmp" HINT);
    writeImage("tiles2.bmp", 32, TILE_SHEET_HEIGHT, 32, tileColour);
    std::remove("level0.txt");
    loadAssets();
    EXPECT_EXIT(advanceFrame(), ::testing::ExitedWithCode(1),
                "^Unable to open level0.txt: No such file or directory" HINT);
    // An image that is there but too small is not a matter of the folder.
    writeImage("font.bmp", 16, 15, 32, fontColour);
    EXPECT_EXIT(loadAssets(), ::testing::ExitedWithCode(1), "^Unable to load font.bmp: the image is 16x15, [^\n]+\n$");
}

TEST_F(Restart, WhileFallingStartsAgainAtOnce)
{
    writeLevel(0, "S_..__E\n@20@Hole@");
    press(SDLK_RIGHT);
    passUntil(PHASE_PLAYING);
    press(SDLK_RIGHT);
    passUntil(PHASE_FALLING);
    press(SDLK_r);
    ASSERT_TRUE(pass());
    ASSERT_TRUE(pass());
    // A fall left alone takes longer than these two passes.
    EXPECT_EQ(game.phase, PHASE_GET_READY);
}

TEST(ScaleFrame, FiveAndSixWidenEachPixelToItsBlock)
{
    SDL_Surface* frame = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(frame, nullptr);
    fillPattern(frame);
    for (int scale : {5, 6}) {
        SDL_Surface* out =
            SDL_CreateRGBSurface(SDL_SWSURFACE, 320 * scale + 2, 240 * scale + 1, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        ASSERT_NE(out, nullptr);
        SDL_FillRect(out, nullptr, 0xABCDEF);
        scaleFrame(frame, out, scale, 1, 1);
        int wrong = 0;
        for (int y = 0; y < out->h; ++y)
            for (int x = 0; x < out->w; ++x) {
                const bool inside = x >= 1 && y >= 1 && x <= 320 * scale && y <= 240 * scale;
                wrong += pixel(out, x, y) != (inside ? pixel(frame, (x - 1) / scale, (y - 1) / scale) : 0xABCDEFu);
            }
        EXPECT_EQ(wrong, 0) << "scale " << scale;
        SDL_FreeSurface(out);
    }
    SDL_FreeSurface(frame);
}

// How many pixels of the window are not what it should show: the frame,
// each pixel a block of the window's scale at its left and top, black around.
int wrongInWindow()
{
    SDL_Surface* window = desktopWindow();
    const int n = desktopScale();
    const int left = desktopLeft();
    const int top = desktopTop();
    int wrong = 0;
    for (int y = 0; y < window->h; ++y)
        for (int x = 0; x < window->w; ++x) {
            const int fx = x - left;
            const int fy = y - top;
            const bool inside = fx >= 0 && fy >= 0 && fx < 320 * n && fy < 240 * n;
            wrong += pixel(window, x, y) != (inside ? pixel(game.screen, fx / n, fy / n) : 0u);
        }
    return wrong;
}

class Screen : public Window {
protected:
    void SetUp() override
    {
        Window::SetUp();
        // No mode set, as when the game starts: the desktop's size is read
        // afresh, and the dummy driver tells none.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        game.screen = nullptr;
        staleModes = true;
    }
    void TearDown() override
    {
        staleModes = false;
        Window::TearDown();
    }
    static void pushResize(int w, int h)
    {
        SDL_Event event = SDL_Event();
        event.type = SDL_VIDEORESIZE;
        event.resize.w = w;
        event.resize.h = h;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
    static void pressWith(SDLKey key, SDLMod mod)
    {
        SDL_Event event = SDL_Event();
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
};

// The dummy driver's screen has no size of its own: fullscreen is 640x480.
TEST_F(Screen, FullscreenCentresTheLargestScaleThatFitsOrASmallerOneAsked)
{
    struct Case {
        int asked, scale, left, top;
    };
    // 16 would write far outside the screen; 1 shows where the frame's corner is.
    const Case cases[] = {{0, 2, 0, 0}, {16, 2, 0, 0}, {1, 1, 160, 120}};
    for (const Case& c : cases) {
        desktopOptions.fullscreen = true;
        open(c.asked);
        SDL_Surface* window = desktopWindow();
        ASSERT_EQ(window->w, 640);
        ASSERT_EQ(window->h, 480);
        EXPECT_EQ(desktopScale(), c.scale) << "--scale " << c.asked;
        EXPECT_EQ(desktopLeft(), c.left) << "--scale " << c.asked;
        EXPECT_EQ(desktopTop(), c.top) << "--scale " << c.asked;
        ASSERT_TRUE(pass());
        EXPECT_EQ(wrongInWindow(), 0) << "--scale " << c.asked;
    }
}

TEST_F(Screen, ResizedWindowTakesTheLargestWholeScaleCentredOnBlack)
{
    open(2);
    ASSERT_TRUE(pass());
    std::vector<Uint32> before(static_cast<size_t>(320 * 240));
    struct Case {
        int w, h, scale, left, top;
    };
    const Case cases[] = {{1000, 800, 3, 20, 40},
                          {1920, 1080, 4, 320, 60},
                          {700, 300, 1, 190, 30},
                          {100, 100, 1, 0, 0},
                          {640, 480, 2, 0, 0}};
    for (const Case& c : cases) {
        pushResize(c.w, c.h);
        ASSERT_TRUE(pass());
        SDL_Surface* window = desktopWindow();
        // Never smaller than the frame, which is written whole.
        EXPECT_EQ(window->w, std::max(c.w, 320));
        EXPECT_EQ(window->h, std::max(c.h, 240));
        EXPECT_EQ(desktopScale(), c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(desktopLeft(), c.left) << c.w << "x" << c.h;
        EXPECT_EQ(desktopTop(), c.top) << c.w << "x" << c.h;
        EXPECT_EQ(wrongInWindow(), 0) << c.w << "x" << c.h;
        EXPECT_EQ(game.screen->w, 320);
        EXPECT_EQ(game.screen->h, 240);
    }
    // While paused the new size shows the paused frame at once.
    press(SDLK_p);
    ASSERT_TRUE(pass());
    ASSERT_TRUE(gamePaused());
    pushResize(1000, 800);
    press(SDLK_p);
    ASSERT_TRUE(pass());
    EXPECT_EQ(desktopScale(), 3);
    EXPECT_EQ(wrongInWindow(), 0);
}

TEST_F(Screen, F11AndAltReturnToggleFullscreenAndBack)
{
    writeLevel(1, "S_E\n@20@One@");
    struct Case {
        int scale;
        SDLKey key;
        SDLMod mod;
    };
    // --scale 1 draws straight into its window; fullscreen gives it a frame of its own.
    const Case cases[] = {{3, SDLK_F11, KMOD_NONE}, {2, SDLK_RETURN, KMOD_LALT}, {1, SDLK_F11, KMOD_NONE}};
    for (const Case& c : cases) {
        game = Game();
        open(c.scale);
        ASSERT_TRUE(pass());
        pressWith(c.key, c.mod);
        ASSERT_TRUE(pass());
        SDL_Surface* window = desktopWindow();
        EXPECT_EQ(window->w, 640) << "--scale " << c.scale;
        EXPECT_EQ(window->flags & SDL_FULLSCREEN, static_cast<Uint32>(SDL_FULLSCREEN));
        EXPECT_NE(game.screen, window);
        EXPECT_EQ(desktopScale(), 2);
        EXPECT_EQ(wrongInWindow(), 0);
        pressWith(c.key, c.mod);
        if (c.key == SDLK_RETURN)
            release(SDLK_RETURN);
        ASSERT_TRUE(pass());
        window = desktopWindow();
        EXPECT_EQ(window->w, 320 * c.scale) << "--scale " << c.scale;
        EXPECT_EQ(window->h, 240 * c.scale);
        EXPECT_EQ(window->flags & SDL_FULLSCREEN, 0u);
        EXPECT_EQ(wrongInWindow(), 0);
    }
    // Alt+Return's release does not go on to the next level.
    passUntil(PHASE_PLAYING);
    press(SDLK_RIGHT);
    passUntil(PHASE_FINISHED);
    pressWith(SDLK_RETURN, KMOD_RALT);
    release(SDLK_RETURN);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(pass());
    EXPECT_EQ(game.phase, PHASE_FINISHED);
    EXPECT_EQ(game.levelNumber, 0);
}

TEST_F(Window, PacedPassesComeAFrameApart)
{
    open(1);
    desktopOptions.fps = 60;
    const int passes = 30;
    const Uint32 start = SDL_GetTicks();
    for (int i = 0; i < passes; ++i)
        ASSERT_TRUE(pass());
    // The first pass starts the schedule; each later one waits for its frame.
    // (Only a lower bound: a loaded machine may take longer.)
    EXPECT_GE(SDL_GetTicks() - start, static_cast<Uint32>((passes - 1) * 1000 / 60));
}

} // namespace
