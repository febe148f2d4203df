// The stream of game events: the shipped levels played through their input
// scripts on the real phase machine, renderer and physics, with a clock
// driven by hand, tell a known ordered list of events; a run of an attempt
// played back tells the same events at the same steps at any frame rate;
// and each shipped level's whole list hashes to a recorded number, which
// the handset's build under qemu-arm must come to as well.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../tools/input_script.h"
#include "app/pause.h"
#include "app/startup.h"
#include "game/clock.h"
#include "game/events.h"
#include "game/game.h"
#include "level/level.h"
#include "level/runfile.h"
#include "level/sha256.h"
#include "play/phases.h"
#include "sim/ghost.h"
#include "sim/physics.h"
#include "sim/steps.h"
#include "sim/walls.h"

// The game frees its images and tables only at exit, which a test never
// reaches; leak reports would only be noise.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

namespace {

const char* const PHASE_NAMES[] = {"none", "get-ready", "go", "playing", "falling", "finished"};

std::string hex(const unsigned char* bytes, size_t size)
{
    std::string text;
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}

// One event as a line holding every field it has (floats to the last bit),
// with its step, and with its time on the clock when `withTime`.
std::string line(const GameEvent& e, bool withTime = true)
{
    char text[256];
    const int n = withTime ? std::snprintf(text, sizeof text, "%d @%d ", e.step, e.time)
                           : std::snprintf(text, sizeof text, "%d ", e.step);
    char* p = text + n;
    const size_t room = sizeof text - static_cast<size_t>(n);
    switch (e.kind) {
    case EVENT_LEVEL_LOADED:
        std::snprintf(p, room, "level %d, %d coins, %s", e.level.levelNumber, e.level.coinCount,
                      hex(e.level.digest, 32).c_str());
        break;
    case EVENT_ATTEMPT_STARTED:
        std::snprintf(p, room, "attempt at level %d from score %d", e.attempt.levelNumber, e.attempt.score);
        break;
    case EVENT_COIN_TAKEN: std::snprintf(p, room, "coin %d at %.9g,%.9g", e.coin.index, e.coin.x, e.coin.y); break;
    case EVENT_WALL_HIT:
        std::snprintf(p, room, "wall %.9g toward %.9g,%.9g", e.wall.speed, e.wall.normalX, e.wall.normalY);
        break;
    case EVENT_PUSHED:
        std::snprintf(p, room, "push %d,%d at %d,%d", e.push.dx, e.push.dy, e.push.column, e.push.row);
        break;
    case EVENT_FELL:
        std::snprintf(p, room, "fell %s at %.9g,%.9g", e.fell.offBoard ? "off the board" : "into a hole", e.fell.x,
                      e.fell.y);
        break;
    case EVENT_FINISHED:
        std::snprintf(p, room, "finished in %d ms, bonus %d, score %d, coins %d of %d", e.finish.timeMs, e.finish.bonus,
                      e.finish.score, e.finish.coinsTaken, e.finish.coinCount);
        break;
    case EVENT_PHASE_ENTERED:
        std::snprintf(p, room, "phase %s from %s, level %d", PHASE_NAMES[e.phase.phase], PHASE_NAMES[e.phase.from],
                      e.phase.levelNumber);
        break;
    case EVENT_PAUSED: std::snprintf(p, room, "paused"); break;
    case EVENT_RESUMED: std::snprintf(p, room, "resumed after %d ms", e.resumed.awayMs); break;
    default: std::snprintf(p, room, "kind %d", static_cast<int>(e.kind)); break;
    }
    return text;
}

// What a listener heard.
struct Heard {
    std::vector<GameEvent> events;
    static void listen(const GameEvent& event, void* context) { static_cast<Heard*>(context)->events.push_back(event); }
    std::vector<std::string> lines(bool withTime = true) const
    {
        std::vector<std::string> all;
        for (const GameEvent& e : events)
            all.push_back(line(e, withTime));
        return all;
    }
    // The events of the physics' steps, as played back they must repeat.
    std::vector<std::string> stepLines() const
    {
        std::vector<std::string> all;
        for (const GameEvent& e : events)
            if (e.step >= 0)
                all.push_back(line(e, false));
        return all;
    }
    std::vector<int> kinds() const
    {
        std::vector<int> all;
        for (const GameEvent& e : events)
            all.push_back(e.kind);
        return all;
    }
    std::vector<std::string> ofKind(GameEventKind kind) const
    {
        std::vector<std::string> all;
        for (const GameEvent& e : events)
            if (e.kind == kind)
                all.push_back(line(e, false));
        return all;
    }
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += "  " + l + "\n";
    return text;
}

std::uint64_t hashLines(const std::vector<std::string>& lines)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (const std::string& l : lines)
        for (unsigned char c : l + "\n") {
            hash ^= c;
            hash *= 1099511628211ULL;
        }
    return hash;
}

Uint32 fakeTicks = 50000;
Uint32 fakeClock()
{
    return fakeTicks;
}

std::string fileBytes(const std::string& path)
{
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (!file)
        return bytes;
    EXPECT_TRUE(readBackLevelBytes(file, bytes)) << path;
    std::fclose(file);
    return bytes;
}

class Events : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(ROLLAWAY_SOURCE_DIR "/data"), 0);
        game = Game();
        fakeTicks = 50000;
        tickSource = fakeClock;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        game.screen = SDL_SetVideoMode(320, 240, 32, 0);
        ASSERT_NE(game.screen, nullptr) << SDL_GetError();
        loadAssets();
        ASSERT_TRUE(listenToGameEvents(Heard::listen, &heard));
        lostBefore = lostGameEvents();
    }

    void TearDown() override
    {
        EXPECT_EQ(lostGameEvents(), lostBefore) << "events were lost";
        stopListeningToGameEvents(Heard::listen, &heard);
        resumeGame();
        playSteps(nullptr, 0);
        playLevelBytes(nullptr);
        setRecording(false);
        setGhostRun(nullptr, 0);
        levelLoaded = nullptr;
        untitledLevelName = nullptr;
        SDL_Quit();
        ASSERT_EQ(chdir(previous), 0);
    }

    // Frames frameMs apart, each after `beforeFrame`, until `done` (at most
    // 20000 frames); false when it never was.
    bool playUntil(int frameMs, const std::function<bool()>& done, const std::function<void()>& beforeFrame)
    {
        for (int frames = 0; frames < 20000; ++frames) {
            beforeFrame();
            advanceFrame();
            if (done())
                return true;
            fakeTicks += static_cast<Uint32>(frameMs);
        }
        return false;
    }

    // The attempt ended: its last phase has been entered.
    static bool attemptEnded() { return game.phase == PHASE_FINISHED || game.phase == PHASE_FALLING; }

    // Plays level `level` live with a script's keys from its start until
    // `done`, recording the attempt into *run when given.
    void playLive(int level, const std::vector<SolutionMove>& moves, int frameMs, RunRecord* run = nullptr,
                  const std::function<bool()>& done = attemptEnded)
    {
        game.levelNumber = level;
        game.score = 0;
        startPhases();
        setRecording(run != nullptr);
        const bool ended = playUntil(frameMs, done, [&] {
            if (game.phase == PHASE_PLAYING)
                holdSolutionKeys(moves, stepsPlayed() * 10);
            else
                holdSolutionKeys({}, 0);
        });
        EXPECT_TRUE(ended) << "level " << level << " never ended";
        if (run) {
            EXPECT_TRUE(runOfAttempt(*run));
        }
        setRecording(false);
    }

    // Plays a run back from its own level's bytes, frames frameMs apart.
    void replay(const RunRecord& run, int frameMs)
    {
        title = run.title;
        untitledLevelName = title.c_str();
        playLevelBytes(&run.level);
        playSteps(run.steps.data(), static_cast<int>(run.steps.size()));
        game.score = 0;
        startPhases();
        EXPECT_TRUE(playUntil(frameMs, attemptEnded, [] {})) << "the replay never ended";
        playSteps(nullptr, 0);
        playLevelBytes(nullptr);
        untitledLevelName = nullptr;
    }

    std::vector<SolutionMove> script(int level)
    {
        std::vector<SolutionMove> moves;
        std::string error;
        const std::string path = ROLLAWAY_SOURCE_DIR "/tests/solutions/level" + std::to_string(level) + ".txt";
        EXPECT_TRUE(readSolution(path.c_str(), moves, &error)) << error;
        return moves;
    }

    Heard heard;
    int lostBefore = 0;
    char previous[4096];
    std::string title;
};

const std::vector<SolutionMove> HOLD_DOWN = {{0, false, false, false, true}};

// Level 1's script takes all 22 coins and finishes: the events around play,
// each coin at its step and place, then the finish with its bonus and score.
TEST_F(Events, AFinishWithCoinsTellsEachCoinAtItsStep)
{
    playLive(1, script(1), 10);
    unsigned char digest[32];
    const std::string bytes = fileBytes("level1.txt");
    sha256(bytes.data(), bytes.size(), digest);
    const std::vector<std::string> lines = heard.lines(false);
    ASSERT_GE(lines.size(), 5u);
    // clang-format off
    const std::vector<std::string> opening = {
        "-1 phase get-ready from none, level 1",
        "-1 level 1, 22 coins, " + hex(digest, 32),
        "-1 phase go from get-ready, level 1",
        "-1 phase playing from go, level 1",
        "0 attempt at level 1 from score 0",
    };
    // Every coin once, the steps rising; the finish at the step the script's
    // first line names (4490 ms: step 449), the 30 s level done in 4 whole
    // seconds: 26 * 25 + 100 bonus.
    const std::vector<std::string> coins = {
        "104 coin 12 at 240,208", "116 coin 8 at 272,176", "129 coin 4 at 304,144", "141 coin 1 at 336,112",
        "154 coin 0 at 368,80", "195 coin 2 at 400,112", "207 coin 5 at 432,144", "219 coin 9 at 464,176",
        "229 coin 13 at 496,208", "239 coin 16 at 528,240", "248 coin 18 at 560,272", "257 coin 20 at 592,304",
        "281 coin 21 at 624,304", "299 coin 19 at 656,272", "312 coin 17 at 688,240", "323 coin 14 at 720,208",
        "334 coin 10 at 752,176", "347 coin 6 at 784,144", "369 coin 3 at 816,112", "388 coin 7 at 848,144",
        "418 coin 11 at 880,176", "434 coin 15 at 912,208",
    };
    const std::vector<std::string> closing = {
        "449 finished in 4500 ms, bonus 750, score 970, coins 22 of 22",
        "-1 phase finished from playing, level 1",
    };
    // clang-format on
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), opening) << joined(lines);
    EXPECT_EQ(heard.ofKind(EVENT_COIN_TAKEN), coins) << joined(heard.ofKind(EVENT_COIN_TAKEN));
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), closing) << joined(lines);
    EXPECT_EQ(game.score, 970) << "the finish tells the score the game shows";
}

// Rolling into the gap of level 2: the fall at its step, told once though
// the steps of its frame carry the ball on over the hole, the second of
// falling, then the level loaded again and a new attempt, which counts from
// the score the first one left.
TEST_F(Events, AFallIsToldOnceThenTheAttemptStartsAgain)
{
    for (int frameMs : {10, 50}) {
        heard.events.clear();
        playLive(2, HOLD_DOWN, frameMs, nullptr, [&] { return heard.ofKind(EVENT_ATTEMPT_STARTED).size() == 2; });
        // From the fall on, leaving out what the ball met in its last steps.
        std::vector<std::string> afterFall;
        bool fallen = false;
        for (const GameEvent& e : heard.events) {
            fallen = fallen || e.kind == EVENT_FELL;
            if (fallen && e.kind != EVENT_WALL_HIT && e.kind != EVENT_COIN_TAKEN && e.kind != EVENT_PUSHED)
                afterFall.push_back(line(e, false));
        }
        // The level's digest, as loaded the first time.
        const std::string loaded = heard.ofKind(EVENT_LEVEL_LOADED).at(0);
        // clang-format off
        const std::vector<std::string> want = {
            "47 fell into a hole at 112,320.511414",
            "-1 phase falling from playing, level 2",
            "-1 phase get-ready from falling, level 2",
            loaded,
            "-1 phase go from get-ready, level 2",
            "-1 phase playing from go, level 2",
            "0 attempt at level 2 from score 0",
        };
        // clang-format on
        EXPECT_EQ(afterFall, want) << "frames " << frameMs << " ms apart:\n" << joined(heard.lines(false));
        EXPECT_TRUE(heard.ofKind(EVENT_FINISHED).empty());
    }
}

// The exit's step tells the finish once it is over, and only when the
// finish stands: a ball that the same step carries off the board fell.
TEST_F(Events, AFinishIsToldOnlyWhenItStands)
{
    struct Case {
        const char* name;
        float velX;
        std::vector<std::string> want;
        Phase next;
    } cases[] = {
        {"rolling on over the exit", 1.0f, {"0 finished in 10 ms, bonus 350, score 350, coins 0 of 0"}, PHASE_FINISHED},
        {"carried over the edge", 12.0f, {"0 fell off the board at 101.895004,16"}, PHASE_FALLING},
    };
    // No walls: the exit is the last cell of the board.
    static const std::string board = "S_E\n@10@Edge@";
    for (const Case& c : cases) {
        playLevelBytes(&board);
        game.levelNumber = 0;
        loadLevel();
        playLevelBytes(nullptr);
        heard.events.clear();
        game.score = 0;
        game.nextPhase = PHASE_PLAYING;
        game.ballX = 90.0f;
        game.velX = c.velX;
        game.driveX = c.velX;
        stepOnce();
        deliverGameEvents();
        EXPECT_EQ(heard.lines(false), c.want) << c.name;
        EXPECT_EQ(game.nextPhase, c.next) << c.name;
    }
}

// The speed into the wall is the velocity's part along the push, before the
// bounce: a ball driven head-on at 3 pixels a step meets the wall at 3.
TEST_F(Events, AWallHitTellsTheSpeedTowardTheWall)
{
    struct Case {
        const char* name;
        float x, y, velX, velY;
        const char* want;
    } cases[] = {
        // The room's inside cell is (1, 1): pixels 32 to 64 each way.
        {"head-on into the east wall", 54.0f, 48.0f, 3.0f, 0.0f, "0 wall 3 toward -1,0"},
        {"slanting into the west wall", 42.0f, 48.0f, -2.0f, 1.5f, "0 wall 2 toward 1,0"},
        {"into the floor", 48.0f, 54.0f, 0.25f, 4.0f, "0 wall 4 toward 0,-1"},
        {"resting against the north wall", 48.0f, 42.0f, 0.0f, 0.0f, "0 wall -0 toward 0,1"},
        {"already moving away", 54.0f, 48.0f, -1.0f, 0.0f, "0 wall -1 toward -1,0"},
        {"in the middle, clear of all", 48.0f, 48.0f, 3.0f, 3.0f, nullptr},
    };
    static const std::string room = "###\n#S#\n###\n@10@Room@";
    playLevelBytes(&room);
    game.levelNumber = 0;
    loadLevel();
    playLevelBytes(nullptr);
    for (const Case& c : cases) {
        heard.events.clear();
        game.ballX = c.x;
        game.ballY = c.y;
        game.velX = c.velX;
        game.velY = c.velY;
        game.simClock = game.levelStartTime;
        collideWalls();
        deliverGameEvents();
        const std::vector<std::string> want = c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{};
        EXPECT_EQ(heard.lines(false), want) << c.name;
    }
}

// Each push cell tells its direction and its cell, in every step the ball
// is on it.
TEST_F(Events, APushTellsItsDirectionAndCell)
{
    struct Case {
        char cell;
        const char* want;
    } cases[] = {
        {'<', "0 push -1,0 at 2,1"},
        {'>', "0 push 1,0 at 2,1"},
        {'^', "0 push 0,-1 at 2,1"},
        {'v', "0 push 0,1 at 2,1"},
        {'_', nullptr},
    };
    for (const Case& c : cases) {
        const std::string board = std::string("####\n#S") + c.cell + "#\n####\n@10@Push@";
        playLevelBytes(&board);
        game.levelNumber = 0;
        loadLevel();
        playLevelBytes(nullptr);
        heard.events.clear();
        // The middle of the cell, clear of the walls' reach.
        game.ballX = 80.0f;
        game.ballY = 48.0f;
        stepOnce();
        deliverGameEvents();
        const std::vector<std::string> want = c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{};
        EXPECT_EQ(heard.lines(false), want) << c.cell;
    }
}

// Level 4's script rides both conveyors: a push every step on them, cell by
// cell, and none between.
TEST_F(Events, TheConveyorsPushEveryStepTheBallIsOnThem)
{
    playLive(4, script(4), 10);
    // Stretches of steps one after another, each with its first and last cell.
    std::vector<std::string> stretches;
    const GameEvent* start = nullptr;
    const GameEvent* last = nullptr;
    auto close = [&] {
        char text[96];
        std::snprintf(text, sizeof text, "steps %d-%d push %d,%d from %d,%d to %d,%d", start->step, last->step,
                      start->push.dx, start->push.dy, start->push.column, start->push.row, last->push.column,
                      last->push.row);
        stretches.push_back(text);
    };
    for (const GameEvent& e : heard.events) {
        if (e.kind != EVENT_PUSHED)
            continue;
        if (last && (e.step != last->step + 1 || e.push.dx != last->push.dx || e.push.dy != last->push.dy)) {
            close();
            start = nullptr;
        }
        if (!start)
            start = &e;
        last = &e;
    }
    if (start)
        close();
    // clang-format off
    const std::vector<std::string> want = {
        "steps 86-203 push 1,0 from 5,3 to 28,3",
        "steps 278-320 push 1,0 from 29,9 to 27,9",
    };
    // clang-format on
    EXPECT_EQ(stretches, want) << joined(stretches);
    EXPECT_EQ(heard.ofKind(EVENT_FINISHED).size(), 1u);
}

// A run of an attempt played back tells the events of its steps at the
// same steps, whatever the frames: one step a frame, several, or hundreds.
TEST_F(Events, ARunPlayedBackTellsTheSameStepsAtAnyFrameRate)
{
    struct Attempt {
        const char* name;
        int level;
        std::vector<SolutionMove> moves;
        int frameMs;
    } attempts[] = {
        {"level 1: coins and a finish", 1, script(1), 10},
        {"level 3: bumpers", 3, script(3), 33},
        {"level 4: conveyors", 4, script(4), 16},
        {"level 2 into the gap, several steps a frame", 2, HOLD_DOWN, 50},
    };
    for (const Attempt& a : attempts) {
        heard.events.clear();
        RunRecord run;
        playLive(a.level, a.moves, a.frameMs, &run);
        const std::vector<std::string> live = heard.stepLines();
        const std::vector<int> liveKinds = heard.kinds();
        ASSERT_GT(live.size(), 1u) << a.name;
        for (int frameMs : {7, 10, 33, 250, 5000}) {
            heard.events.clear();
            replay(run, frameMs);
            EXPECT_EQ(heard.stepLines(), live) << a.name << ", frames " << frameMs << " ms apart";
            EXPECT_EQ(heard.kinds(), liveKinds) << a.name << ", frames " << frameMs << " ms apart";
        }
    }
}

// A frame that catches up on more steps than the ring holds events (a game
// that stood still for half a minute, a ball held against a wall, which
// meets it every step) still hears every event in order.
TEST_F(Events, AFrameOfMoreEventsThanTheRingHoldsLosesNone)
{
    static const std::string corridor = "#####\n#S__#\n#####\n@100@Corridor@";
    const int steps = 5 * GAME_EVENT_RING;
    auto playHeldRight = [&](int frameMs) {
        heard.events.clear();
        untitledLevelName = "corridor";
        playLevelBytes(&corridor);
        game.score = 0;
        startPhases();
        EXPECT_TRUE(playUntil(
            frameMs, [&] { return game.phase == PHASE_PLAYING && stepsPlayed() >= steps; }, [] { game.keyRight = 1; }));
        playLevelBytes(nullptr);
        untitledLevelName = nullptr;
        return heard.stepLines();
    };
    const std::vector<std::string> oneStepAFrame = playHeldRight(10);
    const std::vector<std::string> allInOneFrame = playHeldRight(steps * 10);
    EXPECT_GT(oneStepAFrame.size(), static_cast<size_t>(2 * GAME_EVENT_RING));
    EXPECT_EQ(allInOneFrame.size(), oneStepAFrame.size());
    EXPECT_TRUE(allInOneFrame == oneStepAFrame);
    EXPECT_EQ(waitingGameEvents(), 0);
}

// Several listeners hear the same events in the same order; one stopped
// during a delivery hears no more, one added during it hears the next
// event on; the ghost's own run of the physics is not heard.
TEST_F(Events, EveryListenerHearsEveryEventInOrder)
{
    Heard second, late;
    static Heard* lateOne = &late;
    static bool added = false;
    added = false;
    // Stops after its third event, and brings in `late` then.
    struct Stopper {
        int heardCount = 0;
        static void listen(const GameEvent&, void* context)
        {
            Stopper* self = static_cast<Stopper*>(context);
            if (++self->heardCount == 3) {
                stopListeningToGameEvents(Stopper::listen, context);
                added = listenToGameEvents(Heard::listen, lateOne);
            }
        }
    } stopper;
    ASSERT_TRUE(listenToGameEvents(Heard::listen, &second));
    ASSERT_TRUE(listenToGameEvents(Stopper::listen, &stopper));
    EXPECT_FALSE(listenToGameEvents(Heard::listen, &second)) << "a listener listens once";
    playLive(1, script(1), 10);
    stopListeningToGameEvents(Heard::listen, &second);
    stopListeningToGameEvents(Heard::listen, &late);
    ASSERT_TRUE(added);
    EXPECT_EQ(stopper.heardCount, 3);
    EXPECT_EQ(second.lines(), heard.lines());
    ASSERT_EQ(late.events.size() + 3, heard.events.size());
    const std::vector<std::string> all = heard.lines();
    EXPECT_EQ(late.lines(), std::vector<std::string>(all.begin() + 3, all.end()));
}

// The ghost's path is worked out with the physics at the level's load: none
// of that run is heard, and the attempt tells what it tells without a ghost.
TEST_F(Events, TheGhostsRunIsNotHeard)
{
    static RunRecord ghost;
    playLive(1, script(1), 10, &ghost);
    const std::vector<std::string> alone = heard.lines();
    levelLoaded = [] { setGhostRun(ghost.steps.data(), static_cast<int>(ghost.steps.size())); };
    heard.events.clear();
    fakeTicks = 50000;
    playLive(1, script(1), 10);
    levelLoaded = nullptr;
    EXPECT_EQ(ghostSteps(), static_cast<int>(ghost.steps.size()));
    EXPECT_EQ(heard.lines(), alone);
}

// A pause is told at once, as no frame is drawn while paused, and its end
// with the time away; the steps after it are told as without it.
TEST_F(Events, APauseIsToldAtOnceAndChangesNoStep)
{
    playLive(1, script(1), 10);
    const std::vector<std::string> unpaused = heard.stepLines();
    heard.events.clear();
    bool pausedOnce = false;
    playLive(1, script(1), 10, nullptr, [&] {
        if (!pausedOnce && game.phase == PHASE_PLAYING && stepsPlayed() >= 200) {
            pausedOnce = true;
            const size_t before = heard.events.size();
            pauseGame();
            EXPECT_EQ(heard.events.size(), before + 1) << "the pause is heard before the next frame";
            EXPECT_EQ(heard.events.back().kind, EVENT_PAUSED);
            fakeTicks += 7000;
            resumeGame();
            EXPECT_EQ(line(heard.events.back(), false), "-1 resumed after 7000 ms");
        }
        return attemptEnded();
    });
    EXPECT_TRUE(pausedOnce);
    EXPECT_EQ(heard.stepLines(), unpaused);
    EXPECT_EQ(heard.ofKind(EVENT_PAUSED).size(), 1u);
}

// Every shipped level's script, played through: the whole list of events,
// times on the clock and every field, hashes to the number recorded here.
// These are the desktop's numbers; the handset's build under qemu-arm and
// every other build must come to them too. A change to a shipped level, its
// script or what the stream tells changes them: the message gives the new
// table.
TEST_F(Events, EachShippedLevelTellsTheRecordedEvents)
{
    // clang-format off
    const std::uint64_t recorded[] = {
        0x70b8161d83f26974ULL, 0x9d49e189456e8153ULL, 0x394edb36b1d2afbcULL,
        0x86d9f2e5d572ef3eULL, 0xbc609da6baa4a210ULL, 0x5d317f0051248e7eULL,
        0xfb229912069d3250ULL, 0x3f3e405afcd5ad61ULL, 0xe011c8c6acb11c5aULL,
        0x37c9061faa47666dULL, 0x7b67839ac8fb3889ULL, 0x8342fb0943754430ULL,
        0x0d8a8a8680457118ULL, 0x22fa28e6182ae1eaULL,
    };
    // clang-format on
    int levels = 0;
    while (access(("level" + std::to_string(levels) + ".txt").c_str(), R_OK) == 0)
        ++levels;
    std::string table;
    bool same = levels == static_cast<int>(sizeof recorded / sizeof recorded[0]);
    for (int level = 0; level < levels; ++level) {
        heard.events.clear();
        fakeTicks = 50000;
        playLive(level, script(level), 10);
        EXPECT_EQ(heard.ofKind(EVENT_FINISHED).size(), 1u) << "level " << level;
        const std::uint64_t hash = hashLines(heard.lines());
        char entry[32];
        std::snprintf(entry, sizeof entry, "0x%016llxULL,", static_cast<unsigned long long>(hash));
        table += entry;
        table += level % 3 == 2 ? "\n" : " ";
        same = same && recorded[level] == hash;
    }
    EXPECT_TRUE(same) << levels << " shipped levels; their events hash to:\n" << table;
}

// Nobody listening: nothing is kept, and the ghost's muting nests.
TEST_F(Events, AStreamNobodyHearsKeepsNothing)
{
    stopListeningToGameEvents(Heard::listen, &heard);
    EXPECT_FALSE(gameEventsHeard);
    playLive(0, script(0), 10);
    EXPECT_EQ(waitingGameEvents(), 0);
    EXPECT_TRUE(heard.events.empty());
    ASSERT_TRUE(listenToGameEvents(Heard::listen, &heard));
    EXPECT_TRUE(gameEventsHeard);
    {
        const MutedGameEvents outer;
        {
            const MutedGameEvents inner;
        }
        EXPECT_FALSE(gameEventsHeard);
    }
    EXPECT_TRUE(gameEventsHeard);
}

} // namespace
