// Feeds arbitrary bytes to the game's level reader as if they were a level
// file from a stranger, puts the board into play, rolls the ball over it for
// a few hundred physics steps with held keys and joystick tilt chosen from
// the bytes, and draws one frame of every phase of it (board, coins, ball,
// title and results). Nothing here may read or write outside the board or
// the screen, overflow an integer or leak: the sanitizers and the checks
// below turn any such fault into a crash that libFuzzer reports.
//
// The input is the level file itself, unchanged, so every file in the corpus
// is a real level; the keys, the clock and the starting score are drawn from
// a hash of the bytes, so each input always plays the same way.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/clock.h"
#include "game/game.h"
#include "game/input.h"
#include "level/level.h"
#include "level/levelcheck.h"
#include "play/frame.h"
#include "render/ball.h"
#include "render/font.h"
#include "render/tunnel.h"
#include "sim/physics.h"

namespace {

const int STEP_CALLS = 300; // stepPhysics calls per input
const int MAX_RELOADS = 3;  // falls and finishes that read the level again
// Loading a board and drawing a frame of it visit every cell, so boards larger
// than this are read only once and drawn for one input in eight, which keeps
// the fuzzer quick. The corpus regression test defines
// LEVEL_FUZZ_DRAW_EVERY_BOARD to draw them all.
const long LARGE_BOARD_CELLS = 65536;

Uint32 fakeTicks;
Uint32 fakeClock()
{
    return fakeTicks;
}

// Deterministic pseudo-random numbers (xorshift64), seeded from the input.
std::uint64_t randomState;
std::uint32_t nextRandom()
{
    randomState ^= randomState << 13;
    randomState ^= randomState >> 7;
    randomState ^= randomState << 17;
    return static_cast<std::uint32_t>(randomState >> 32);
}

Sint16 axisX, axisY;
Sint16 fakeAxis(SDL_Joystick*, int axis)
{
    return axis == 0 ? axisX : axisY;
}

// Stands in for an open joystick; the physics only hands it to fakeAxis.
char fakeJoystick;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "level_fuzz: %s\n", what);
    std::abort();
}

// What start-up makes once and the game keeps for the whole run: the screen,
// stand-ins for the three images, the tunnel tables, the ball's dots and the
// glyph metrics.
Game assets;

SDL_Surface* makeImage(int w, int h, Uint32 (*colour)(int x, int y))
{
    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (!image)
        return nullptr;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<Uint32*>(image->pixels)[y * (image->pitch / 4) + x] = colour(x, y);
    return image;
}

Uint32 textureColour(int x, int y)
{
    return static_cast<Uint32>((x << 16) | (y << 8) | ((x ^ y) & 0xFF)) | 0x010101u;
}

Uint32 tileColour(int x, int y)
{
    return static_cast<Uint32>(0x101010 * (y / 32) + x);
}

// Glyphs of different widths, so the pen moves by different steps.
Uint32 fontColour(int x, int y)
{
    const int k = y / 16;
    return (x >= 1 && x <= 2 + k % 12 && y % 2 == 0) ? 0xFFFFFFu : 0u;
}

void startUp()
{
    tickSource = fakeClock;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        fail(SDL_GetError());
    game = Game();
    game.screen = SDL_SetVideoMode(320, 240, 32, 0);
    game.texture = makeImage(256, 256, textureColour);
    forgetTunnelTexture();
    game.tileSheet = makeImage(32, 320, tileColour);
    game.font = makeImage(16, 16 * 94, fontColour);
    if (!game.screen || !game.texture || !game.tileSheet || !game.font)
        fail(SDL_GetError());
    buildTunnelTables();
    makeBallDots();
    measureGlyphs();
    assets = game;
}

// A fresh record that keeps the start-up tables, as the game's own record
// does from one level to the next.
void resetGame()
{
    game = assets;
}

// One frame of every phase, each well into its phase so that the result
// lines show too; a frame only requests phase changes, which are undone.
void drawEveryPhase()
{
    static const Phase phases[] = {PHASE_GET_READY, PHASE_GO, PHASE_PLAYING, PHASE_FALLING, PHASE_FINISHED};
    static const int inPhase[] = {300, 700, 0, 600, 2600};
    for (int i = 0; i < 5; ++i) {
        // A playing frame has one step due, so the physics never sleeps.
        if (phases[i] == PHASE_PLAYING) {
            if (game.simClock > INT_MAX - 10)
                continue;
            fakeTicks = static_cast<Uint32>(game.simClock + 5);
        }
        const int now = static_cast<int>(fakeTicks);
        game.phase = phases[i];
        game.nextPhase = phases[i];
        game.phaseStartTime = now >= INT_MIN + inPhase[i] ? now - inPhase[i] : INT_MIN;
        drawFrame();
    }
}

void freeInstalledLevel()
{
    delete[] game.tiles;
    delete[] game.wallMask;
    delete[] game.levelName;
    delete[] game.coins;
    game.tiles = nullptr;
    game.wallMask = nullptr;
    game.levelName = nullptr;
    game.coins = nullptr;
    game.coinCount = 0;
}

// Reads the stream from its start and installs the level, as every load and
// every retry of the game does. False when the reader refused the file.
bool installFrom(std::FILE* file)
{
    std::rewind(file);
    LevelFile level;
    const char* error = nullptr;
    if (!readLevel(file, "level0.txt", level, &error)) {
        if (!error || !*error)
            fail("readLevel refused a file without saying why");
        if (level.tiles || level.title)
            fail("readLevel refused a file but left arrays behind");
        return false;
    }
    if (level.width <= 0 || level.height <= 0 || static_cast<long>(level.width) * level.height > MAX_LEVEL_CELLS)
        fail("readLevel accepted a board of impossible size");
    if (level.timeLimit > MAX_TIME_LIMIT || level.timeLimit < -MAX_TIME_LIMIT)
        fail("readLevel let a time limit through unclamped");
    installLevel(level);
    return true;
}

// levelcheck's checking of the same bytes, as the page runs it on a
// stranger's file, in the game's font: it ends with its count of problems
// and a status it documents.
void checkAsLevelcheckDoes(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    LevelCheckOptions options;
    options.font = gameFontMetrics();
    std::string out;
    const int status = checkLevelBytes(bytes, "stranger.txt", options, &out);
    if (status != 0 && status != LEVELCHECK_ERRORS)
        fail("levelcheck gave an undocumented status");
    if (out.compare(0, 13, "stranger.txt:") != 0 || out.find(" error") == std::string::npos)
        fail("levelcheck printed no count of its problems");
}

void playOnce(const std::uint8_t* data, std::size_t size)
{
    checkAsLevelcheckDoes(data, size);

    // FNV-1a over the bytes seeds everything the file itself does not give.
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    randomState = hash | 1;

    resetGame();
    game.phase = PHASE_PLAYING;
    game.nextPhase = PHASE_PLAYING;

    // The clock may start anywhere in its range, the far ends included: times
    // are signed 32-bit counts and SDL_GetTicks wraps after 49 days.
    static const Uint32 clockStarts[] = {0u, 1000u, 0x7FFFF000u, 0x80000000u, 0xFFFFF000u};
    fakeTicks = clockStarts[nextRandom() % 5];
    // The score runs on over all levels; start some runs next to its limit.
    static const int scoreStarts[] = {0, 12345, INT_MAX - 5000, INT_MAX - 10, INT_MAX};
    game.score = scoreStarts[nextRandom() % 5];
    if (nextRandom() % 2)
        game.joystick = reinterpret_cast<SDL_Joystick*>(&fakeJoystick);

    // fmemopen wants a buffer even for an empty file.
    static char emptyFile[1];
    void* bytes = size ? const_cast<std::uint8_t*>(data) : static_cast<void*>(emptyFile);
    std::FILE* file = fmemopen(bytes, size, "rb");
    if (!file)
        fail("fmemopen failed");
    if (!installFrom(file)) {
        std::fclose(file);
        return;
    }
    const int width = game.levelWidth, height = game.levelHeight;
    const bool large = static_cast<long>(width) * height > LARGE_BOARD_CELLS;

    int reloads = 0;
    for (int call = 0; call < STEP_CALLS; ++call) {
        if (call % 8 == 0) {
            const std::uint32_t keys = nextRandom();
            game.keyLeft = keys & 1;
            game.keyRight = keys & 2;
            game.keyUp = keys & 4;
            game.keyDown = keys & 8;
            // Mostly modest tilt, sometimes the axes' extremes.
            axisX = static_cast<Sint16>(nextRandom() >> 16);
            axisY = static_cast<Sint16>(nextRandom() >> 16);
            if (keys & 16) {
                axisX = (keys & 32) ? 32767 : -32768;
                axisY = (keys & 64) ? 32767 : -32768;
            }
        }
        // One to three steps per call, always at least one due, so the
        // physics never sleeps. At the end of the clock's range there are no
        // more steps to ask for.
        if (game.simClock > INT_MAX - 40)
            break;
        const int now = game.simClock + 10 * static_cast<int>(1 + nextRandom() % 3) - 5;
        const int scoreBefore = game.score;
        readJoystickAxis = fakeAxis;
        stepPhysics(now);
        // A step over the exit ends the call, so a finish may leave steps due;
        // the ball may also have left the board in that very step, which
        // asks for a fall after all. Only a finishing step stops early.
        const bool endedOnExit = game.nextPhase == PHASE_FINISHED || game.nextPhase == PHASE_FALLING;
        if (game.simClock > now + 9 || (game.simClock < now && !endedOnExit))
            fail("simClock is not within 0 to 9 ms after now");
        if (game.score < scoreBefore)
            fail("the score went down");
        if (game.coinsTaken < 0 || game.coinsTaken > game.coinCount)
            fail("more coins taken than the board has");

        // A fall or a finish reads the level again, as the game does.
        if (game.nextPhase == PHASE_FALLING || game.nextPhase == PHASE_FINISHED) {
            if (large || reloads++ == MAX_RELOADS)
                break;
            fakeTicks = static_cast<Uint32>(game.simClock);
            if (!installFrom(file))
                fail("a level that loaded once was refused the second time");
            if (game.levelWidth != width || game.levelHeight != height)
                fail("the same file gave a board of another size");
            game.nextPhase = PHASE_PLAYING;
        }
    }
#ifndef LEVEL_FUZZ_DRAW_EVERY_BOARD
    if (!large || nextRandom() % 8 == 0)
#endif
        drawEveryPhase();
    std::fclose(file);
    freeInstalledLevel();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool started = false;
    if (!started) {
        startUp();
        started = true;
    }
    playOnce(data, size);
    return 0;
}
