// Runs: the inputs of an attempt recorded step by step, kept in a run file
// and played back through the same physics. The shipped levels in data/ are
// played through their input scripts on the real phase machine, the real
// renderer and a clock driven by hand, recorded, written and read back, and
// replayed at several frame rates: every replay must end exactly where the
// attempt did. Under qemu-arm the same table runs on the handset's build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../tools/input_script.h"
#include "app/startup.h"
#include "game/clock.h"
#include "game/game.h"
#include "game/input.h"
#include "level/level.h"
#include "level/runfile.h"
#include "play/phases.h"
#include "render/pixels.h"
#include "sim/ghost.h"
#include "sim/physics.h"
#include "sim/steps.h"

// The game frees its images and tables only at exit, which a test never
// reaches; leak reports would only be noise.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

namespace {

// A run of a few steps on a small level, for the file layout's tests.
RunRecord sampleRun(bool axes)
{
    RunRecord run;
    run.finished = true;
    run.axes = axes;
    run.title = "Sample";
    run.level = "#####\n#S_E#\n#####\n@10@Sample\n";
    for (int i = 0; i < 40; ++i) {
        StepInput s{static_cast<Uint8>(i < 25 ? STEP_RIGHT : STEP_RIGHT | STEP_UP), static_cast<Uint8>(axes),
                    static_cast<Sint16>(axes ? (i < 10 ? -32768 : 32767) : 0), static_cast<Sint16>(axes ? i : 0)};
        run.steps.push_back(s);
    }
    run.timeMs = 400;
    run.points = 450;
    run.coinsTaken = 0;
    run.coinCount = 0;
    return run;
}

bool sameRun(const RunRecord& a, const RunRecord& b)
{
    if (a.steps.size() != b.steps.size())
        return false;
    for (size_t i = 0; i < a.steps.size(); ++i)
        if (!sameStep(a.steps[i], b.steps[i]))
            return false;
    return a.finished == b.finished && a.axes == b.axes && a.timeMs == b.timeMs && a.points == b.points &&
        a.coinsTaken == b.coinsTaken && a.coinCount == b.coinCount && a.title == b.title && a.level == b.level;
}

TEST(RunFile, WritesAndReadsBack)
{
    for (bool axes : {false, true}) {
        const RunRecord run = sampleRun(axes);
        const std::string bytes = encodeRun(run);
        RunRecord back;
        std::string why;
        ASSERT_TRUE(decodeRun(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), back, &why)) << why;
        EXPECT_TRUE(sameRun(run, back)) << (axes ? "with axes" : "keys alone");
    }
    // Runs of equal steps: 40 steps of two inputs take two entries.
    const std::string keysOnly = encodeRun(sampleRun(false));
    EXPECT_LT(keysOnly.size(), 150u);
}

// A player held one key for a long stretch: the stretch's length is
// written seven bits a byte, and each length at a byte's edge reads back.
TEST(RunFile, LongStretchesOfOneInputReadBack)
{
    for (int held : {1, 127, 128, 129, 255, 256, 16383, 16384, 16385, MAX_RUN_STEPS - 1}) {
        RunRecord run = sampleRun(false);
        run.steps.assign(static_cast<size_t>(held), StepInput{STEP_RIGHT, 0, 0, 0});
        run.steps.push_back(StepInput{STEP_UP, 0, 0, 0});
        run.timeMs = static_cast<int>(run.steps.size()) * 10;
        const std::string bytes = encodeRun(run);
        RunRecord back;
        std::string why;
        EXPECT_TRUE(decodeRun(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), back, &why) &&
                    sameRun(run, back))
            << held << " steps held: " << why;
    }
}

// What an attempt earned is counted from the score at its own first step:
// a second attempt's run does not hold the first one's points.
TEST(Steps, EachAttemptsStartScoreIsTakenAtItsFirstStep)
{
    const Game before = game;
    const struct {
        int startScore;
        int steps;
    } attempts[] = {{100, 3}, {250, 5}, {0, 1}};
    setRecording(true);
    for (const auto& a : attempts) {
        game.levelStartTime = 5000;
        game.score = a.startScore;
        StepInput input;
        for (int i = 0; i < a.steps; ++i) {
            game.simClock = game.levelStartTime + 10 * i;
            takeStepInput(input);
            game.score += 50;
        }
        EXPECT_EQ(recordedStartScore(), a.startScore);
        EXPECT_EQ(recordedStepCount(), a.steps);
    }
    setRecording(false);
    game = before;
}

// Each fault a run file can have, made from a good one.
TEST(RunFile, RefusesDamagedFiles)
{
    const RunRecord run = sampleRun(true);
    const std::string good = encodeRun(run);
    const size_t digestAt = 8 + 2 + 1 + 1 + 20;
    const size_t titleAt = digestAt + 32 + 8;
    auto with = [&](size_t at, unsigned char byte) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(byte);
        return bytes;
    };
    auto withRun = [](std::function<void(RunRecord&)> change) {
        RunRecord r = sampleRun(true);
        change(r);
        return encodeRun(r);
    };
    // clang-format off
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"empty", "", "not a run file"},
        {"a level file", "#####\n#S_E#\n#####\n", "not a run file"},
        {"version 2", with(8, 2), "version 2"},
        {"version 0", with(8, 0), "version 0"},
        {"outcome 2", with(10, 2), "outcome"},
        {"unknown flags", with(11, 3), "flags"},
        {"hash", with(digestAt + 5, static_cast<unsigned char>(good[digestAt + 5] ^ 1)), "do not match their hash"},
        {"title too long", with(titleAt, 80), "title"},
        {"bytes after the end", good + "x", "bytes after the end"},
        {"no steps", withRun([](RunRecord& r) { r.steps.clear(); r.timeMs = 0; }), "no steps"},
        {"more than 15 minutes", withRun([](RunRecord& r) {
             r.steps.assign(MAX_RUN_STEPS + 1, r.steps[0]);
             r.timeMs = (MAX_RUN_STEPS + 1) * 10;
         }),
         "15 minutes"},
        {"time not the steps' time", withRun([](RunRecord& r) { r.timeMs = 410; }), "time"},
        {"no level", withRun([](RunRecord& r) { r.level.clear(); }), "a level of 0 bytes"},
        {"keys", withRun([](RunRecord& r) { r.steps[3].keys = 16; }), "keys"},
        {"coins", withRun([](RunRecord& r) { r.coinsTaken = 2; }), "coin"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RunRecord back;
        std::string why;
        EXPECT_FALSE(decodeRun(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), back, &why))
            << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
    // Every cut of a good file fails.
    for (size_t n = 0; n < good.size(); ++n) {
        RunRecord back;
        EXPECT_FALSE(decodeRun(reinterpret_cast<const unsigned char*>(good.data()), n, back, nullptr)) << n;
    }
    // A header that claims more steps than the inputs give, and fewer.
    const std::string keysOnly = encodeRun(sampleRun(false));
    for (unsigned char steps : {39, 41}) {
        std::string bytes = keysOnly;
        bytes[12] = static_cast<char>(steps);
        bytes[16] = static_cast<char>(steps * 10 & 0xFF);
        bytes[17] = static_cast<char>(steps * 10 >> 8);
        RunRecord back;
        std::string why;
        EXPECT_FALSE(decodeRun(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), back, &why));
        EXPECT_NE(why.find("number of steps"), std::string::npos) << why;
    }
}

TEST(RunFile, TellsALevelThatCannotBePlayed)
{
    RunRecord run = sampleRun(false);
    EXPECT_EQ(runLevelProblem(run), "");
    run.level = "#####\n#__E#\n#####\n";
    EXPECT_EQ(runLevelProblem(run), "its level has no start cell");
}

// The time of a kept run, which a new finish must beat to take its place,
// is a finished run's alone: a run that fell, or a file that is no run of
// this layout, tells none, and any finish is kept over it.
TEST(RunFile, OnlyAFinishedRunTellsAKeptTime)
{
    char dir[] = "/tmp/rollaway-runs-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string finished = encodeRun(sampleRun(false));
    auto withRun = [](std::function<void(RunRecord&)> change) {
        RunRecord r = sampleRun(false);
        change(r);
        return encodeRun(r);
    };
    const struct {
        const char* name;
        std::string bytes;
        int time;
    } cases[] = {
        {"a finish", finished, 400},
        {"a fall", withRun([](RunRecord& r) { r.finished = false; }), -1},
        {"version 2", std::string(finished).replace(8, 1, 1, '\x02'), -1},
        {"time not the steps' time", withRun([](RunRecord& r) { r.timeMs = 410; }), -1},
        {"a header cut short", finished.substr(0, 40), -1},
        {"a level file", "#####\n#S_E#\n#####\n", -1},
    };
    const std::string path = std::string(dir) + "/kept.run";
    for (const auto& c : cases) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), file), c.bytes.size());
        std::fclose(file);
        EXPECT_EQ(runFileTime(path), c.time) << c.name;
    }
    std::remove(path.c_str());
    EXPECT_EQ(runFileTime(path), -1) << "no file";
    rmdir(dir);
}

// The real game on the shipped levels and images, time driven by hand.
Uint32 fakeTicks = 50000;
Uint32 fakeClock()
{
    return fakeTicks;
}

Sint16 axisValues[2];
Sint16 fakeAxis(SDL_Joystick*, int axis)
{
    return axisValues[axis & 1];
}
Uint8 noButton(SDL_Joystick*, int)
{
    return 0;
}
int joystickStandIn;

// Where an attempt ended: every field the physics leaves, and the clocks.
struct Ending {
    float ballX, ballY, velX, velY, driveX, driveY, cameraX, cameraY;
    int playMs, score, coinsTaken;
    Phase phase;
};

bool sameBits(const Ending& a, const Ending& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string describe(const Ending& e)
{
    char text[256];
    std::snprintf(text, sizeof text, "phase %d after %d ms, score %d, coins %d, ball %.9g,%.9g vel %.9g,%.9g", e.phase,
                  e.playMs, e.score, e.coinsTaken, e.ballX, e.ballY, e.velX, e.velY);
    return text;
}

Ending ending()
{
    return Ending{game.ballX,   game.ballY,   game.velX,          game.velY,  game.driveX,     game.driveY,
                  game.cameraX, game.cameraY, stepsPlayed() * 10, game.score, game.coinsTaken, game.nextPhase};
}

class Runs : public ::testing::Test {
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
        loadAssets();
    }

    void TearDown() override
    {
        playSteps(nullptr, 0);
        playLevelBytes(nullptr);
        setRecording(false);
        setGhostRun(nullptr, 0);
        levelLoaded = nullptr;
        untitledLevelName = nullptr;
        readJoystickAxis = SDL_JoystickGetAxis;
        readJoystickButton = SDL_JoystickGetButton;
        game.joystick = nullptr;
        SDL_Quit();
        ASSERT_EQ(chdir(previous), 0);
    }

    // Frames until the attempt has ended (the frame after it is entered
    // falling or finished), within a bound.
    bool playUntilEnded(int frameMs, const std::function<void()>& beforeFrame)
    {
        for (int frames = 0; frames < 20000; ++frames) {
            beforeFrame();
            advanceFrame();
            if (game.phase == PHASE_FINISHED || game.phase == PHASE_FALLING)
                return true;
            fakeTicks += static_cast<Uint32>(frameMs);
        }
        return false;
    }

    // Plays level `level` live, steered by a script's keys or by the
    // joystick's axes, with recording on.
    Ending playLive(int level, const std::vector<SolutionMove>& moves, bool axes, int frameMs, RunRecord& run)
    {
        game.levelNumber = level;
        game.score = 0;
        startPhases();
        setRecording(true);
        if (axes) {
            game.joystick = reinterpret_cast<SDL_Joystick*>(&joystickStandIn);
            readJoystickAxis = fakeAxis;
            readJoystickButton = noButton;
        }
        int frame = 0;
        const bool ended = playUntilEnded(frameMs, [&] {
            const int t = stepsPlayed() * 10;
            if (game.phase == PHASE_PLAYING)
                holdSolutionKeys(moves, t);
            else
                holdSolutionKeys({}, 0);
            // A tilt to the right that wavers up and down, new every frame.
            ++frame;
            axisValues[0] = static_cast<Sint16>(9000 + frame * 37 % 4000);
            axisValues[1] = static_cast<Sint16>(frame * 91 % 3001 - 1500);
        });
        EXPECT_TRUE(ended) << "level " << level << " never ended";
        const Ending end = ending();
        EXPECT_TRUE(runOfAttempt(run));
        setRecording(false);
        game.joystick = nullptr;
        return end;
    }

    // Plays a run back from its own level's bytes, every frame frameMs
    // after the last, with every arrow key held (which must change nothing).
    Ending replay(const RunRecord& run, int frameMs)
    {
        title = run.title;
        untitledLevelName = title.c_str();
        playLevelBytes(&run.level);
        playSteps(run.steps.data(), static_cast<int>(run.steps.size()));
        game.score = 0;
        startPhases();
        const bool ended = playUntilEnded(frameMs, [] {
            game.keyLeft = game.keyUp = 1;
            game.keyRight = game.keyDown = 0;
        });
        EXPECT_TRUE(ended) << "the replay never ended";
        const Ending end = ending();
        playSteps(nullptr, 0);
        playLevelBytes(nullptr);
        untitledLevelName = nullptr;
        return end;
    }

    std::vector<SolutionMove> script(int level)
    {
        std::vector<SolutionMove> moves;
        std::string error;
        const std::string path = ROLLAWAY_SOURCE_DIR "/tests/solutions/level" + std::to_string(level) + ".txt";
        EXPECT_TRUE(readSolution(path.c_str(), moves, &error)) << error;
        return moves;
    }

    char previous[4096];
    std::string title;
};

std::uint64_t foldEnding(std::uint64_t hash, const Ending& e)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&e);
    for (size_t i = 0; i < sizeof e; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ULL;
    }
    return hash;
}

TEST_F(Runs, ReplaysEndExactlyWhereTheAttemptsDidAtAnyFrameRate)
{
    struct Attempt {
        const char* name;
        int level;
        std::vector<SolutionMove> moves;
        bool axes;
        int frameMs;
        bool finishes;
    };
    const std::vector<SolutionMove> down = {{0, false, false, false, true}};
    const Attempt attempts[] = {
        {"level 0 by its script", 0, script(0), false, 10, true},
        {"level 1 by its script, 30 frames a second", 1, script(1), false, 33, true},
        {"level 13, the slowest", 13, script(13), false, 10, true},
        {"level 0 by a joystick's axes", 0, {}, true, 16, true},
        {"level 2 into the gap, several steps a frame", 2, down, false, 50, false},
    };
    const int replayFrames[] = {33, 17, 1, 10, 250};
    std::uint64_t hash = 1469598103934665603ULL;
    for (const Attempt& a : attempts) {
        RunRecord run;
        const Ending live = playLive(a.level, a.moves, a.axes, a.frameMs, run);
        EXPECT_EQ(live.phase == PHASE_FINISHED, a.finishes) << a.name << ": " << describe(live);
        EXPECT_EQ(run.finished, live.phase == PHASE_FINISHED) << a.name;
        EXPECT_EQ(run.axes, a.axes) << a.name;
        EXPECT_EQ(run.timeMs, live.playMs) << a.name;
        EXPECT_EQ(run.points, live.score) << a.name;
        EXPECT_EQ(run.coinsTaken, live.coinsTaken) << a.name;
        // Through the file's bytes, as a run is kept or sent.
        const std::string bytes = encodeRun(run);
        RunRecord back;
        std::string why;
        ASSERT_TRUE(decodeRun(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), back, &why))
            << a.name << ": " << why;
        for (int frameMs : replayFrames) {
            const Ending played = replay(back, frameMs);
            EXPECT_TRUE(sameBits(played, live)) << a.name << ", replayed with frames " << frameMs << " ms apart:\n  "
                                                << describe(played) << "\n  want " << describe(live);
        }
        hash = foldEnding(hash, live);
    }
    // The same endings on every build: this number is the desktop's, and the
    // handset's build (under qemu-arm) must come to it too. A change to the
    // shipped levels or their scripts changes it.
    EXPECT_EQ(hash, 0xa222cceed4ba54dfULL) << std::hex << "endings hash 0x" << hash;
}

TEST_F(Runs, AReplayStartedAgainEndsTheSame)
{
    RunRecord run;
    const Ending live = playLive(0, script(0), false, 10, run);
    title = run.title;
    untitledLevelName = title.c_str();
    playLevelBytes(&run.level);
    playSteps(run.steps.data(), static_cast<int>(run.steps.size()));
    game.score = 0;
    startPhases();
    // Half-way through, the replay is started again (R).
    for (int i = 0; i < 400 && !(game.phase == PHASE_PLAYING && stepsPlayed() > run.timeMs / 20); ++i) {
        advanceFrame();
        fakeTicks += 10;
    }
    ASSERT_EQ(game.phase, PHASE_PLAYING);
    requestRestart();
    game.score = 0;
    const bool ended = playUntilEnded(20, [] {});
    ASSERT_TRUE(ended);
    EXPECT_TRUE(sameBits(ending(), live)) << describe(ending()) << "\n want " << describe(live);
}

Uint32 pixelAt(int x, int y)
{
    return static_cast<Uint32*>(game.screen->pixels)[y * (game.screen->pitch / 4) + x];
}

std::vector<Uint32> screenPixels()
{
    std::vector<Uint32> pixels;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            pixels.push_back(pixelAt(x, y));
    return pixels;
}

TEST_F(Runs, TheGhostIsDrawnWhereTheRunsBallWasAfterAsManySteps)
{
    RunRecord run;
    playLive(0, script(0), false, 10, run);
    ASSERT_TRUE(run.finished);
    // Where the run's ball was after k steps, by the physics alone: the
    // first k at which it is well away from the start, where this attempt's
    // ball stays (it is not steered).
    playSteps(run.steps.data(), static_cast<int>(run.steps.size()));
    game.levelNumber = 0;
    loadLevel();
    int k = 0;
    while (k < static_cast<int>(run.steps.size()) && game.ballX - game.startX < 60.0f) {
        stepOnce();
        ++k;
    }
    const float wantX = game.ballX;
    const float wantY = game.ballY;
    playSteps(nullptr, 0);

    // The frame k steps into play, at the same moment, with and without.
    const Uint32 start = fakeTicks;
    auto drawAt = [&](bool ghost, bool withRun) {
        fakeTicks = start;
        game.levelNumber = 0;
        game.score = 0;
        startPhases();
        holdSolutionKeys({}, 0);
        while (game.phase != PHASE_PLAYING) {
            advanceFrame();
            fakeTicks += 10;
        }
        if (withRun)
            setGhostRun(run.steps.data(), static_cast<int>(run.steps.size()));
        else
            setGhostRun(nullptr, 0);
        showGhost(ghost);
        // One frame that brings play to exactly k steps.
        fakeTicks = static_cast<Uint32>(game.levelStartTime + 10 * k - 9);
        advanceFrame();
        EXPECT_EQ(stepsPlayed(), k);
        return screenPixels();
    };
    const std::vector<Uint32> none = drawAt(true, false);
    const std::vector<Uint32> off = drawAt(false, true);
    const std::vector<Uint32> on = drawAt(true, true);
    const int cx = static_cast<int>(wantX + game.cameraX);
    const int cy = static_cast<int>(wantY + game.cameraY);
    EXPECT_TRUE(none == off) << "the ghost switched off leaves the frame as it is without one";
    ASSERT_TRUE(cx >= 12 && cx < 308 && cy >= 12 && cy < 228) << "ghost off the frame at " << cx << "," << cy;
    const int ballX = static_cast<int>(game.ballX + game.cameraX);
    const int ballY = static_cast<int>(game.ballY + game.cameraY);
    ASSERT_GT((cx - ballX) * (cx - ballX) + (cy - ballY) * (cy - ballY), 30 * 30) << "ghost under the ball";
    int changed = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const size_t i = static_cast<size_t>(y * 320 + x);
            const int dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy <= 10 * 10) {
                EXPECT_EQ(on[i], blendAverage(off[i], 0x003F9F)) << "ghost pixel " << x << "," << y;
                ++changed;
            } else if (dx * dx + dy * dy > 13 * 13) {
                EXPECT_EQ(on[i], off[i]) << "pixel " << x << "," << y << " away from the ghost";
            }
        }
    }
    EXPECT_GT(changed, 250);
}

// An attempt longer than a run holds leaves nothing to keep; the next
// attempt is recorded from its own first step and its finish is kept.
TEST_F(Runs, AnAttemptTooLongToKeepLeavesTheNextFinishKept)
{
    game.levelNumber = 0;
    loadLevel();
    setRecording(true);
    StepInput input;
    for (int i = 0; i <= MAX_RUN_STEPS; ++i) {
        game.simClock = game.levelStartTime + 10 * i;
        takeStepInput(input);
    }
    ASSERT_TRUE(recordingOverflowed());
    RunRecord none;
    EXPECT_FALSE(runOfAttempt(none)) << "an attempt past 15 minutes kept";
    RunRecord run;
    const Ending live = playLive(0, script(0), false, 10, run);
    EXPECT_FALSE(recordingOverflowed());
    EXPECT_TRUE(run.finished && run.timeMs == live.playMs) << "the short finish after it is not kept";
}

// The ghost's path is worked out with the game's own physics on the record
// itself: nothing of that may stay behind in the attempt being played.
TEST_F(Runs, TheGhostChangesNothingOfPlay)
{
    static RunRecord ghost;
    const Ending alone = playLive(1, script(1), false, 10, ghost);
    ASSERT_TRUE(ghost.finished);
    ASSERT_GT(ghost.coinsTaken, 0);
    levelLoaded = [] {
        setGhostRun(ghost.steps.data(), static_cast<int>(ghost.steps.size()));
        EXPECT_EQ(ghostSteps(), static_cast<int>(ghost.steps.size()));
    };
    showGhost(true);
    RunRecord again;
    const Ending raced = playLive(1, script(1), false, 10, again);
    levelLoaded = nullptr;
    EXPECT_TRUE(sameBits(raced, alone)) << describe(raced) << "\n want " << describe(alone);
}

// The ghost stops at the exit, also when its run holds steps past the
// finish (steering on across the exit, as a run from elsewhere may).
TEST_F(Runs, TheGhostStopsAtTheExit)
{
    RunRecord run;
    playLive(0, script(0), false, 10, run);
    ASSERT_TRUE(run.finished);
    const int finish = static_cast<int>(run.steps.size());
    std::vector<StepInput> onPast = run.steps;
    onPast.insert(onPast.end(), 500, StepInput{STEP_RIGHT | STEP_DOWN, 0, 0, 0});
    for (const std::vector<StepInput>* steps : {&run.steps, &onPast}) {
        SCOPED_TRACE(steps->size());
        game.levelNumber = 0;
        loadLevel();
        setGhostRun(steps->data(), static_cast<int>(steps->size()));
        EXPECT_EQ(ghostSteps(), finish);
        showGhost(true);
        float x0, y0, x1, y1;
        game.simClock = game.levelStartTime + 10 * finish;
        ASSERT_TRUE(ghostPosition(&x0, &y0));
        game.simClock += 5000;
        ASSERT_TRUE(ghostPosition(&x1, &y1));
        EXPECT_EQ(x0, x1);
        EXPECT_EQ(y0, y1);
        const int column = static_cast<int>(x1 / 32), row = static_cast<int>(y1 / 32);
        EXPECT_EQ(game.tiles[row * game.levelWidth + column], TILE_EXIT);
        showGhost(false);
        EXPECT_FALSE(ghostPosition(&x1, &y1));
    }
}

} // namespace
