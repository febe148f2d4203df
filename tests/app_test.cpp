#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "app/startup.h"
#include "asset_fixture.h"
#include "game/clock.h"
#include "game/game.h"
#include "play/phases.h"

namespace {

SDL_Event keyEvent(Uint8 type, SDLKey key)
{
    // The empty initialiser zeroes the event, so fields that no case sets have a fixed value.
    SDL_Event event = SDL_Event();
    event.type = type;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event buttonEvent(Uint8 type, int button)
{
    SDL_Event event = SDL_Event();
    event.type = type;
    event.jbutton.button = static_cast<Uint8>(button);
    return event;
}

// Flags as a string "LRUD" with '-' for a clear flag, to compare in one go.
std::string flags()
{
    std::string s = "----";
    if (game.keyLeft)
        s[0] = 'L';
    if (game.keyRight)
        s[1] = 'R';
    if (game.keyUp)
        s[2] = 'U';
    if (game.keyDown)
        s[3] = 'D';
    return s;
}

// Builds a record from a string in the form that flags() returns, which must have at least four
// characters. A letter counts only in its own place: "-R--" sets keyRight alone. nextPhase starts
// equal to phase, so a later difference shows that an event asked for a change.
Game withFlags(const char* held, Phase phase)
{
    Game g = Game();
    g.keyLeft = held[0] == 'L';
    g.keyRight = held[1] == 'R';
    g.keyUp = held[2] == 'U';
    g.keyDown = held[3] == 'D';
    g.phase = phase;
    g.nextPhase = phase;
    return g;
}

// One event with the record before it and what must follow. The before and after strings have the
// form of flags(), and requested equals phase when the event must not ask for a change.
struct EventCase {
    const char* name;
    SDL_Event event;
    const char* before;
    Phase phase;
    const char* after;
    bool quits;
    Phase requested;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << c.name;
}

class Events : public ::testing::TestWithParam<EventCase> {};

TEST_P(Events, SetFlagsRequestOrQuit)
{
    const EventCase& c = GetParam();
    // Replaces the whole record, so no flag or request from an earlier case can affect this one.
    game = withFlags(c.before, c.phase);
    EXPECT_EQ(handleEvent(c.event), c.quits);
    EXPECT_EQ(flags(), c.after);
    EXPECT_EQ(game.nextPhase, c.requested);
}

const Phase P = PHASE_PLAYING;
const Phase F = PHASE_FINISHED;
const Phase R = PHASE_GET_READY;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Input, Events,
    ::testing::Values(
        EventCase{"UpPressed", keyEvent(SDL_KEYDOWN, SDLK_UP), "----", P, "--U-", false, P},
        EventCase{"DownPressed", keyEvent(SDL_KEYDOWN, SDLK_DOWN), "----", P, "---D", false, P},
        EventCase{"RightPressed", keyEvent(SDL_KEYDOWN, SDLK_RIGHT), "----", P, "-R--", false, P},
        EventCase{"LeftPressed", keyEvent(SDL_KEYDOWN, SDLK_LEFT), "----", P, "L---", false, P},
        EventCase{"OtherKeyPressed", keyEvent(SDL_KEYDOWN, SDLK_a), "L---", P, "L---", false, P},
        EventCase{"UpReleased", keyEvent(SDL_KEYUP, SDLK_UP), "LRUD", P, "LR-D", false, P},
        EventCase{"DownReleased", keyEvent(SDL_KEYUP, SDLK_DOWN), "LRUD", P, "LRU-", false, P},
        EventCase{"RightReleased", keyEvent(SDL_KEYUP, SDLK_RIGHT), "LRUD", P, "L-UD", false, P},
        EventCase{"LeftReleased", keyEvent(SDL_KEYUP, SDLK_LEFT), "LRUD", P, "-RUD", false, P},
        EventCase{"EscPressedDoesNotQuit", keyEvent(SDL_KEYDOWN, SDLK_ESCAPE), "----", P, "----",
                  false, P},
        EventCase{"EscReleasedQuits", keyEvent(SDL_KEYUP, SDLK_ESCAPE), "----", P, "----", true, P},
        EventCase{"ReturnReleasedWhilePlaying", keyEvent(SDL_KEYUP, SDLK_RETURN), "----", P,
                  "----", false, P},
        EventCase{"ReturnPressedWhenFinished", keyEvent(SDL_KEYDOWN, SDLK_RETURN), "----", F,
                  "----", false, F},
        EventCase{"ReturnReleasedWhenFinished", keyEvent(SDL_KEYUP, SDLK_RETURN), "----", F,
                  "----", false, R},
        EventCase{"SpaceReleasedWhenFinished", keyEvent(SDL_KEYUP, SDLK_SPACE), "----", F, "----",
                  false, R},
        EventCase{"Button0", buttonEvent(SDL_JOYBUTTONDOWN, 0), "----", P, "--U-", false, P},
        EventCase{"Button1", buttonEvent(SDL_JOYBUTTONDOWN, 1), "----", P, "L-U-", false, P},
        EventCase{"Button2", buttonEvent(SDL_JOYBUTTONDOWN, 2), "----", P, "L---", false, P},
        EventCase{"Button3", buttonEvent(SDL_JOYBUTTONDOWN, 3), "----", P, "L--D", false, P},
        EventCase{"Button4", buttonEvent(SDL_JOYBUTTONDOWN, 4), "----", P, "---D", false, P},
        EventCase{"Button5", buttonEvent(SDL_JOYBUTTONDOWN, 5), "----", P, "-R-D", false, P},
        EventCase{"Button6", buttonEvent(SDL_JOYBUTTONDOWN, 6), "----", P, "-R--", false, P},
        EventCase{"Button7", buttonEvent(SDL_JOYBUTTONDOWN, 7), "----", P, "-RU-", false, P},
        // A diagonal's release clears both flags, even one an arrow key still holds.
        EventCase{"Button1Released", buttonEvent(SDL_JOYBUTTONUP, 1), "LRUD", P, "-R-D", false, P},
        EventCase{"Button6ReleasedWhileArrowHeld", buttonEvent(SDL_JOYBUTTONUP, 6), "-R--", P,
                  "----", false, P},
        EventCase{"StartPressedWhenFinished", buttonEvent(SDL_JOYBUTTONDOWN, 8), "----", F, "----",
                  false, F},
        EventCase{"StartReleasedWhenFinished", buttonEvent(SDL_JOYBUTTONUP, 8), "----", F, "----",
                  false, R},
        EventCase{"StartReleasedWhilePlaying", buttonEvent(SDL_JOYBUTTONUP, 8), "----", P, "----",
                  false, P},
        EventCase{"QuitButtonPressed", buttonEvent(SDL_JOYBUTTONDOWN, 9), "----", P, "----", false,
                  P},
        EventCase{"QuitButtonReleased", buttonEvent(SDL_JOYBUTTONUP, 9), "----", P, "----", true,
                  P},
        EventCase{"Button10Released", buttonEvent(SDL_JOYBUTTONUP, 10), "LRUD", P, "LRUD", false,
                  P},
        EventCase{"QuitRequest", [] { SDL_Event e = SDL_Event(); e.type = SDL_QUIT; return e; }(),
                  "----", P, "----", true, P},
        EventCase{"MouseMotion",
                  [] { SDL_Event e = SDL_Event(); e.type = SDL_MOUSEMOTION; return e; }(), "LRUD",
                  P, "LRUD", false, P}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(Input, ArrowAndButtonShareOneFlag)
{
    game = withFlags("----", P);
    handleEvent(keyEvent(SDL_KEYDOWN, SDLK_RIGHT));
    // The flag is already 1 from the arrow. It holds a state and not a count, so it stays 1 here,
    // and the single release below clears it although button 6 has had no release event.
    handleEvent(buttonEvent(SDL_JOYBUTTONDOWN, 6));
    EXPECT_EQ(game.keyRight, 1);
    handleEvent(keyEvent(SDL_KEYUP, SDLK_RIGHT));
    EXPECT_EQ(game.keyRight, 0);
}

// The time that testClock reports, in milliseconds like SDL_GetTicks. It stands still until a test
// assigns it, so start times can be compared exactly.
int clockValue = 0;
Uint32 testClock()
{
    return static_cast<Uint32>(clockValue);
}

// Starts each test with the assets loaded at time 1000 and no frame advanced yet.
class Phases : public AssetFolder {
protected:
    void SetUp() override
    {
        // Must come first: it sets up the video mode and writes the images and the level that
        // loadAssets needs.
        AssetFolder::SetUp();
        tickSource = testClock;
        clockValue = 1000;
        loadAssets();
    }
    void TearDown() override
    {
        // The tick source outlives the test, so it is put back, or later tests would run on a
        // stopped clock.
        tickSource = SDL_GetTicks;
        AssetFolder::TearDown();
    }
};

TEST_F(Phases, FirstFrameLoadsLevelZeroBeforeDrawing)
{
    // Loading only leaves a request behind: there is no current phase and no level until the first
    // frame carries it out.
    EXPECT_EQ(game.phase, PHASE_NONE);
    EXPECT_EQ(game.nextPhase, PHASE_GET_READY);
    EXPECT_EQ(game.levelName, nullptr);
    // Differs from the 1000 set before loading, so the last check shows that the phase start is
    // taken on entry and not at load time.
    clockValue = 1234;
    advanceFrame();
    EXPECT_EQ(game.phase, PHASE_GET_READY);
    EXPECT_STREQ(game.levelName, "Zero");
    EXPECT_EQ(game.phaseStartTime, 1234);
}

TEST_F(Phases, OnlyTheLastRequestCounts)
{
    // Carries out the first Get ready request, so that the next frame has only this test's
    // requests to handle.
    advanceFrame();
    game.nextPhase = PHASE_FALLING;
    // nextPhase holds a single value, so this overwrites the request for falling before any frame
    // has seen it.
    game.nextPhase = PHASE_GO;
    advanceFrame();
    EXPECT_EQ(game.phase, PHASE_GO);
}

TEST_F(Phases, EnteringPlayingRestartsTheClocks)
{
    advanceFrame();
    clockValue = 5000;
    game.nextPhase = PHASE_PLAYING;
    // Called directly, so the clocks are checked without a whole frame being run. The three times
    // must all be 5000; one left over from the first frame would still read 1000.
    enterPhase();
    EXPECT_EQ(game.simClock, 5000);
    EXPECT_EQ(game.levelStartTime, 5000);
    EXPECT_EQ(game.phaseStartTime, 5000);
}

TEST_F(Phases, LevelNumberAdvancesOnlyWhenLeavingFinished)
{
    // Joins the level 0 file that the fixture wrote. There is no level 2, which is what makes the
    // last step below wrap round to 0.
    writeLevel(1, "S_E\n@5@One@");
    advanceFrame();
    // The phase is set by hand, so the test can choose which phase is being left without playing
    // up to it. Leaving a fall for Get ready must load the same level again.
    game.phase = PHASE_FALLING;
    game.nextPhase = PHASE_GET_READY;
    enterPhase();
    EXPECT_EQ(game.levelNumber, 0);
    EXPECT_STREQ(game.levelName, "Zero");

    game.phase = PHASE_FINISHED;
    game.nextPhase = PHASE_GET_READY;
    enterPhase();
    EXPECT_EQ(game.levelNumber, 1);
    EXPECT_STREQ(game.levelName, "One");

    // After the last level, the next one is level 0 again.
    game.phase = PHASE_FINISHED;
    game.nextPhase = PHASE_GET_READY;
    enterPhase();
    EXPECT_EQ(game.levelNumber, 0);
    EXPECT_STREQ(game.levelName, "Zero");
}

// A game started over a record that an earlier one left behind (a later
// level, a score, in play) begins as a new game: level 0's Get ready, no
// score, and a whole frame drawn, the tunnel around the board.
using NewGame = AssetFolder;

TEST_F(NewGame, StartsAtLevelZerosGetReadyWithNoScore)
{
    writeLevel(1, "S_E\n@5@One@");
    // NewGame is only another name for AssetFolder, which does not touch the tick source, so this
    // test sets it here and puts it back itself.
    tickSource = testClock;
    clockValue = 1000;
    // The leftovers are set before loadAssets, since the reset must come from loading and the
    // first frame, not from the test.
    game.score = 990;
    game.levelNumber = 1;
    game.phase = PHASE_PLAYING;
    game.nextPhase = PHASE_PLAYING;
    loadAssets();
    advanceFrame();
    tickSource = SDL_GetTicks;
    EXPECT_EQ(game.phase, PHASE_GET_READY);
    EXPECT_STREQ(game.levelName, "Zero");
    EXPECT_EQ(game.score, 0);
    // The board covers only the middle: the tunnel shows in every corner.
    const Uint32* pixels = static_cast<const Uint32*>(game.screen->pixels);
    // The pitch is in bytes and a pixel of this 32-bit screen takes 4. A row may be padded, so the
    // stride is not assumed to equal the width.
    const int stride = game.screen->pitch / 4;
    for (int y : {0, FRAME_H - 1})
        for (int x : {0, FRAME_W - 1})
            EXPECT_NE(pixels[y * stride + x], 0u) << "corner " << x << "," << y;
}

// Images that are missing or too small end the game with a message.
struct ImageCase {
    const char* name;
    const char* file;
    // A width of 0 means that the file is removed; any other size is written as an image.
    int w, h;
    // A regular expression for what the game prints on stderr before it exits.
    std::string message;
};

// "the image is WxH" for a tile sheet of that size.
std::string tilesOfSize(int w, int h)
{
    // The ".+" leaves the rest of the sentence open, while the anchors allow no other output
    // before or after the message.
    return "^Unable to load tiles2.bmp: the image is " + std::to_string(w) + "x" + std::to_string(h) + ", .+\n$";
}

void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture writes a full set of good images for each case, so the one file a case spoils is the
// only cause of the exit.
class BadImages : public AssetFolder, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(BadImages, EndTheGameWithAMessage)
{
    const ImageCase& c = GetParam();
    if (c.w == 0)
        std::remove(c.file);
    else
        writeImage(c.file, c.w, c.h, 32, textureColour);
    // Checks both the status and the message. The statement runs in a child, so nothing it loads
    // reaches this process's record.
    EXPECT_EXIT(loadAssets(), ::testing::ExitedWithCode(1), c.message);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Images, BadImages,
    ::testing::Values(
        ImageCase{"MissingTexture", "texture17.bmp", 0, 0, "^Unable to load texture17.bmp: .+\n$"},
        ImageCase{"MissingTiles", "tiles2.bmp", 0, 0, "^Unable to load tiles2.bmp: .+\n$"},
        ImageCase{"MissingFont", "font.bmp", 0, 0, "^Unable to load font.bmp: .+\n$"},
        // SDL's words, which the page says too (tests/browser/images.test.cjs).
        ImageCase{"MissingFontInSdlsWords", "font.bmp", 0, 0,
                  "^Unable to load font.bmp: Couldn't open font.bmp\n$"},
        ImageCase{"NarrowTexture", "texture17.bmp", 255, 256,
                  "^Unable to load texture17.bmp: the image is 255x256, .+\n$"},
        ImageCase{"OneTileShort", "tiles2.bmp", 32, TILE_SHEET_HEIGHT - 32, tilesOfSize(32, TILE_SHEET_HEIGHT - 32)},
        ImageCase{"NarrowTiles", "tiles2.bmp", 31, TILE_SHEET_HEIGHT, tilesOfSize(31, TILE_SHEET_HEIGHT)},
        ImageCase{"FontShorterThanWide", "font.bmp", 16, 15,
                  "^Unable to load font.bmp: the image is 16x15, .+\n$"}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(StartUp, UnknownVideoDriverEndsWithStatusOne)
{
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            runGame(0, nullptr);
        },
        ::testing::ExitedWithCode(1), "^Unable to init SDL: .+\n$");
}

} // namespace
