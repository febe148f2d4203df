// A long run of the real game: the shipped images and levels in data/, the
// real phase machine, frames drawn on the dummy screen and time driven by
// hand. Every shipped level is played through its input script from
// tests/solutions/ and the ball is also made to fall off it, again and again,
// 1,000 level loads in all; the memory the game holds must stay flat, since
// each load frees the previous grids, coins and title and only the start-up
// tables live for the whole run.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "../tools/input_script.h"
#include "app/startup.h"
#include "game/clock.h"
#include "game/game.h"
#include "play/phases.h"
#include "sim/physics.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif
#if !defined(SOAK_ASAN) && defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define SOAK_VALGRIND 1
#endif
#endif
#ifdef SOAK_ASAN
// From the sanitizer runtime (<sanitizer/allocator_interface.h>, which only
// clang ships): the bytes of all live allocations.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

const int LOADS = 1000;           // at least; the run ends on a whole round of the levels
const int FALLS_PER_FINISH = 9;   // loads of each level that end in a fall, before one finishes it
const int PLAYING_FRAME_MS = 200; // a frame is drawn after this much play, single steps between
const int WAITING_FRAME_MS = 600; // frame interval while no ball rolls (get ready, go, fall, finished)

// Bytes the process holds on the heap right now. AddressSanitizer and
// valgrind put their own allocators in malloc's place, whose counters then
// stay empty, so they are asked instead.
size_t heapInUse()
{
#ifdef SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
#ifdef SOAK_VALGRIND
    if (RUNNING_ON_VALGRIND) {
        unsigned long leaked = 0, dubious = 0, reachable = 0, suppressed = 0;
        VALGRIND_DO_QUICK_LEAK_CHECK;
        VALGRIND_COUNT_LEAKS(leaked, dubious, reachable, suppressed);
        return leaked + dubious + reachable + suppressed;
    }
#endif
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

Uint32 fakeTicks = 100000;
Uint32 fakeClock()
{
    return fakeTicks;
}

int levelCount()
{
    int count = 0;
    for (;;) {
        std::string path = "level" + std::to_string(count) + ".txt";
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return count;
        std::fclose(file);
        ++count;
    }
}

void releaseReturn()
{
    SDL_Event event = {};
    event.type = SDL_KEYUP;
    event.key.keysym.sym = SDLK_RETURN;
    EXPECT_FALSE(handleEvent(event));
}

class Soak : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(ROLLAWAY_SOURCE_DIR "/data"), 0);
        game = Game();
        tickSource = fakeClock;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        game.screen = SDL_SetVideoMode(320, 240, 32, 0);
        ASSERT_NE(game.screen, nullptr) << SDL_GetError();
    }

    void TearDown() override
    {
        SDL_Quit();
        ASSERT_EQ(chdir(previous), 0);
    }

    char previous[4096];
};

TEST_F(Soak, ThousandLoadsPlayedAndFallenOffKeepMemoryFlat)
{
    const int levels = levelCount();
    ASSERT_GT(levels, 0) << "no shipped levels in data/";
    std::vector<std::vector<SolutionMove>> scripts(levels);
    for (int i = 0; i < levels; ++i) {
        std::string path = ROLLAWAY_SOURCE_DIR "/tests/solutions/level" + std::to_string(i) + ".txt";
        std::string error;
        ASSERT_TRUE(readSolution(path.c_str(), scripts[i], &error)) << error;
    }

    // The measure must see the game's allocations at all. (The volatile
    // pointer keeps the compiler from leaving the allocation out.)
    {
        static char* volatile probe;
        const size_t before = heapInUse();
        probe = new char[100000];
        EXPECT_GE(heapInUse(), before + 100000);
        delete[] probe;
    }

    loadAssets();
    int loads = 0;
    int finishes = 0, falls = 0;
    int loadsOfThisLevel = 0; // loads of the current level since it was last finished
    bool fallOff = false;     // this load is to end in a fall, not at the exit
    size_t heapAfterFirstRound = 0;
    bool measured = false;
    int sinceFrame = 0;

    // A bound of its own: no load lasts 5 minutes of game time (play ends
    // within 2, the other phases within seconds). A fault that keeps the
    // game from moving on fails here within a few hundred frames, instead
    // of spinning for ever.
    Uint32 loadedAt = fakeTicks;
    for (;;) {
        ASSERT_LT(fakeTicks - loadedAt, 300000u)
            << "stuck after " << loads << " loads: level " << game.levelNumber << ", phase " << game.phase;
        if (game.phase == PHASE_PLAYING) {
            // The keys the script holds at this moment of play, or, on a load
            // that is to end in a fall, the ball put past the board's left
            // edge, which the bounds test of the next step catches.
            const int ms = static_cast<int>(fakeTicks) - game.levelStartTime;
            ASSERT_LT(ms, 120000) << "level " << game.levelNumber << " never ends";
            if (!fallOff)
                holdSolutionKeys(scripts[game.levelNumber], ms);
            else if (ms >= 50)
                game.ballX = -40.0f;
            fakeTicks += 10;
            sinceFrame += 10;
            if (game.nextPhase == game.phase && sinceFrame < PLAYING_FRAME_MS) {
                stepPhysics(static_cast<int>(fakeTicks));
                continue;
            }
        } else {
            fakeTicks += WAITING_FRAME_MS;
        }

        const Phase before = game.phase;
        advanceFrame();
        sinceFrame = 0;
        if (game.phase == before) {
            // A finished level waits for the player to ask for the next one.
            if (game.phase == PHASE_FINISHED)
                releaseReturn();
            continue;
        }
        if (game.phase == PHASE_FALLING) {
            ASSERT_TRUE(fallOff) << "level " << game.levelNumber << " falls off while its script plays";
            ++falls;
        }
        if (game.phase == PHASE_FINISHED) {
            ASSERT_FALSE(fallOff) << "level " << game.levelNumber << " reached its exit instead of falling off";
            ++finishes;
        }
        if (game.phase != PHASE_GET_READY)
            continue;

        ++loads;
        loadedAt = fakeTicks;
        if (before == PHASE_FINISHED || before == PHASE_NONE)
            loadsOfThisLevel = 0;
        fallOff = ++loadsOfThisLevel <= FALLS_PER_FINISH;
        // Level 0 loaded again after its predecessor was finished: the same
        // state as after the first round, when everything made once exists.
        if (game.levelNumber == 0 && before == PHASE_FINISHED) {
            if (!measured) {
                heapAfterFirstRound = heapInUse();
                measured = true;
            } else if (loads >= LOADS) {
                break;
            }
        }
    }

    // Taken before any check below, whose failure messages take memory too.
    const size_t heapAtEnd = heapInUse();
    EXPECT_EQ(falls, FALLS_PER_FINISH * finishes);
    EXPECT_GE(finishes, 2 * levels);
    EXPECT_LE(heapAtEnd, heapAfterFirstRound + 512)
        << "the game holds " << (heapAtEnd - heapAfterFirstRound) << " more bytes after " << loads << " loads";
}

} // namespace
