// Speed of the renderer's hot paths and of the physics, in one binary so that
// the ratios come from one run on one machine.
//
//   rollaway_bench [--data DIR] [benchmark flags]   runs the benchmarks and
//       prints a summary table with the ratios (the usual flags such as
//       --benchmark_filter and --benchmark_format=json work as well; with a
//       format other than the console the table is left out)
//   rollaway_bench [--data DIR] --kinds              lists what --count runs
//   rollaway_bench [--data DIR] --count KIND [--repeat N]
//       runs KIND N times (default 10) inside the one function
//       rollaway_counted, for valgrind --tool=callgrind
//       --toggle-collect=rollaway_counted (scripts/count-instructions)
//
// Everything runs headless (SDL's dummy video driver, 320x240x32) on the real
// images of DIR (default: data, or ../data beside the binary), loaded by the
// real loadAssets; the frames are drawn from the shipped levels found there.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "SDL.h"
#include "app/startup.h"
#include "game/clock.h"
#include "game/game.h"
#include "level/level.h"
#include "play/frame.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/tunnel.h"
#include "sim/physics.h"
#include "sim/steps.h"
#include "sound/cues.h"
#include "sound/mixer.h"

namespace {

// ---------------------------------------------------------------- set-up

int clockNow = 0;

Uint32 benchTicks()
{
    return static_cast<Uint32>(clockNow);
}

struct ShippedLevel {
    int number;
    int cells;
};

std::vector<ShippedLevel> shipped;
// The shipped level with the most cells: the heaviest board to draw and load.
int largest = -1;

// A walled room with pillars for the physics: the ball is driven into walls
// and corners in every step.
const char* const PHYSICS_ROOM =
    "############\n"
    "#__________#\n"
    "#_#__#__#__#\n"
    "#____~~____#\n"
    "#_#__S_=#__#\n"
    "#____~~____#\n"
    "#_#__#__#__#\n"
    "#__________#\n"
    "############\n"
    "@60@Walls@";

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "rollaway_bench: %s\n", message.c_str());
    std::exit(1);
}

bool isDataDir(const std::string& dir)
{
    return access((dir + "/texture17.bmp").c_str(), R_OK) == 0;
}

std::string findDataDir(const char* given)
{
    if (given) {
        if (!isDataDir(given))
            fail(std::string("no texture17.bmp in ") + given);
        return given;
    }
    if (isDataDir("data"))
        return "data";
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        dir = dir.substr(0, dir.rfind('/')) + "/../data";
        if (isDataDir(dir))
            return dir;
    }
    fail("cannot find the data folder; pass --data DIR");
}

bool readLevelFile(const char* name, LevelFile& level)
{
    std::FILE* file = std::fopen(name, "rb");
    if (!file)
        return false;
    const char* error = nullptr;
    const bool ok = readLevel(file, name, level, &error);
    std::fclose(file);
    return ok;
}

void installText(const char* text)
{
    std::FILE* file = fmemopen(const_cast<char*>(text), std::strlen(text), "rb");
    if (!file)
        fail("fmemopen failed");
    LevelFile level;
    const char* error = nullptr;
    if (!readLevel(file, "room", level, &error))
        fail(std::string("the built-in room does not read: ") + error);
    std::fclose(file);
    installLevel(level);
}

void setUp(const char* given)
{
    const std::string dir = findDataDir(given);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        fail(std::string("SDL_Init: ") + SDL_GetError());
    game.screen = SDL_SetVideoMode(320, 240, 32, 0);
    if (!game.screen)
        fail(std::string("SDL_SetVideoMode: ") + SDL_GetError());
    if (chdir(dir.c_str()) != 0)
        fail("cannot change into " + dir);
    tickSource = benchTicks;
    loadAssets();
    // The levels the game would play: level0.txt, level1.txt, ... up to the
    // first number without a file.
    for (int n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "level%d.txt", n);
        LevelFile level;
        if (!readLevelFile(name, level))
            break;
        shipped.push_back({n, level.width * level.height});
        if (largest < 0 || level.width * level.height > shipped[static_cast<size_t>(largest)].cells)
            largest = static_cast<int>(shipped.size()) - 1;
        freeLevel(level);
    }
    if (shipped.empty())
        fail("no level0.txt in " + dir);
}

void useLevel(int number)
{
    game.levelNumber = number;
    loadLevel();
}

// A PHASE_PLAYING frame with exactly one physics step due; the ball rests on
// its start cell, so every frame draws the same board.
void startPlaying(int number)
{
    clockNow = 100000;
    useLevel(number);
    game.phase = PHASE_PLAYING;
    game.nextPhase = PHASE_PLAYING;
    game.simClock = clockNow;
    game.levelStartTime = clockNow;
    game.phaseStartTime = clockNow;
}

void playingFrame()
{
    clockNow += 10;
    drawFrame();
    // Keep the clock far from overflow over very long runs.
    if (clockNow > 1000000000)
        startPlaying(game.levelNumber);
}

// A PHASE_FINISHED frame 2600 ms into the phase: every result line shows.
void startFinished(int number)
{
    clockNow = 100000;
    useLevel(number);
    game.simClock = clockNow - 100000 + 23450;
    game.levelStartTime = clockNow - 100000;
    game.coinsTaken = game.coinCount / 2;
    game.score = 12345;
    game.phase = PHASE_FINISHED;
    game.nextPhase = PHASE_FINISHED;
    game.phaseStartTime = clockNow - 2600;
}

void finishedFrame()
{
    drawFrame();
}

// A PHASE_PLAYING frame with the camera far off the board, so that the
// tunnel fills the whole screen: the frame with the most tunnel to draw.
void startOpen(int number)
{
    startPlaying(number);
    game.cameraX = game.cameraY = -100000.0f;
}

void openFrame()
{
    // The physics pulls the camera back toward the ball; every frame starts
    // far off again.
    game.cameraX = game.cameraY = -100000.0f;
    playingFrame();
}

void startText()
{
    useLevel(shipped[static_cast<size_t>(largest)].number);
    game.score = 12345;
    game.levelStartTime = game.simClock - 23450;
}

// Times and offsets the tunnel is drawn at, clamped ones and negative times
// among them; the cost must not depend on them.
struct TunnelView {
    int time, offsetX, offsetY;
};
const TunnelView VIEWS[] = {
    {0, 160, 120}, {12345, 0, 0}, {-777, 320, 240}, {99999, 37, 201}, {4096, -5, 999}, {-40000, 300, 10},
};
const int VIEW_COUNT = sizeof VIEWS / sizeof VIEWS[0];
int viewIndex = 0;

void tunnel()
{
    const TunnelView& view = VIEWS[viewIndex];
    viewIndex = (viewIndex + 1) % VIEW_COUNT;
    drawTunnel(view.time, view.offsetX, view.offsetY);
}

// The memory traffic every tunnel frame pays: the same two 320x240 windows
// of the tables read and every screen pixel written, with a trivial
// combination in place of the texture lookup and the shading.
__attribute__((noinline)) void trafficPass(int offsetX, int offsetY)
{
    clampTunnelWindow(&offsetX, &offsetY);
    SDL_Surface* screen = game.screen;
    const unsigned stride = screen->pitch / 4u;
    for (int sy = 0; sy < 240; ++sy) {
        const int start = 640 * (offsetY + sy) + offsetX;
        const Uint16* map = game.tunnelMap + start;
        const Uint32* shade = game.tunnelShade + start;
        Uint32* out = static_cast<Uint32*>(screen->pixels) + static_cast<unsigned>(sy) * stride;
        for (int sx = 0; sx < 320; ++sx)
            out[sx] = shade[sx] ^ map[sx];
    }
}

// The traffic plus the one texel every tunnel pixel reads, at the index its
// map entry gives, with no shading and no time: the least a tunnel drawn
// from these tables can cost. The texels are fetched as the tunnel fetches
// them, four into one vector register.
__attribute__((noinline)) void fetchPass(int offsetX, int offsetY)
{
    clampTunnelWindow(&offsetX, &offsetY);
    SDL_Surface* screen = game.screen;
    const unsigned stride = screen->pitch / 4u;
    const Uint32* texels = static_cast<const Uint32*>(game.texture->pixels);
    for (int sy = 0; sy < 240; ++sy) {
        const int start = 640 * (offsetY + sy) + offsetX;
        const Uint16* map = game.tunnelMap + start;
        const Uint32* shade = game.tunnelShade + start;
        Uint32* out = static_cast<Uint32*>(screen->pixels) + static_cast<unsigned>(sy) * stride;
#if defined(__SSE2__)
        for (int sx = 0; sx < 320; sx += 4) {
            const __m128i a = _mm_cvtsi32_si128(static_cast<int>(texels[map[sx]]));
            const __m128i b = _mm_cvtsi32_si128(static_cast<int>(texels[map[sx + 1]]));
            const __m128i c = _mm_cvtsi32_si128(static_cast<int>(texels[map[sx + 2]]));
            const __m128i d = _mm_cvtsi32_si128(static_cast<int>(texels[map[sx + 3]]));
            const __m128i t = _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shade + sx));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + sx), _mm_xor_si128(t, s));
        }
#else
        for (int sx = 0; sx < 320; ++sx)
            out[sx] = texels[map[sx]] ^ shade[sx];
#endif
    }
}

// The texture moved by the time, as every frame with any tunnel in sight
// makes it before drawing.
Uint32 movedTexture[256 * 256];

void shift()
{
    const TunnelView& view = VIEWS[viewIndex];
    viewIndex = (viewIndex + 1) % VIEW_COUNT;
    shiftTunnelTexture(movedTexture, view.time);
}

void fetch()
{
    const TunnelView& view = VIEWS[viewIndex];
    viewIndex = (viewIndex + 1) % VIEW_COUNT;
    fetchPass(view.offsetX, view.offsetY);
}

void baseline()
{
    const TunnelView& view = VIEWS[viewIndex];
    viewIndex = (viewIndex + 1) % VIEW_COUNT;
    trafficPass(view.offsetX, view.offsetY);
}

// The tables as the plain double loop makes them, one square root and one
// arc tangent per entry: the yardstick for buildTunnelTables.
__attribute__((noinline)) void plainTunnelTables(Uint16* map, Uint32* shade)
{
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int dx = x - 320;
            const int dy = y - 240;
            int d = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
            if (d < 1)
                d = 1;
            const Uint32 grey = d > 255 ? 255u : static_cast<Uint32>(d);
            const int depth = (16384 / d) & 0xFF;
            const double a = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
            const int angle = static_cast<int>((a / 3.1415927410125732 + 1.0) * 128.0);
            map[640 * y + x] = static_cast<Uint16>(angle + 256 * depth);
            shade[640 * y + x] = grey * 0x010101u;
        }
    }
}

void tables()
{
    Uint16* map = game.tunnelMap;
    Uint32* shade = game.tunnelShade;
    buildTunnelTables();
    delete[] game.tunnelMap;
    delete[] game.tunnelShade;
    game.tunnelMap = map;
    game.tunnelShade = shade;
}

Uint16 plainMap[640 * 480];
Uint32 plainShade[640 * 480];

void tablesPlain()
{
    plainTunnelTables(plainMap, plainShade);
}

void startLoad()
{
    clockNow = 100000;
    game.levelNumber = shipped[static_cast<size_t>(largest)].number;
}

void load()
{
    loadLevel();
}

const int PHYSICS_STEPS = 1000;

void startPhysics()
{
    clockNow = 0;
    installText(PHYSICS_ROOM);
}

// 1000 steps from the start cell with right and up held: the ball runs into
// the pillars and the walls and bounces off them.
void physics()
{
    game.ballX = game.startX;
    game.ballY = game.startY;
    game.velX = game.velY = game.driveX = game.driveY = 0;
    game.cameraX = 160 - game.startX;
    game.cameraY = 120 - game.startY;
    game.keyRight = 1;
    game.keyUp = 1;
    game.simClock = 0;
    game.levelStartTime = 0;
    stepPhysics(PHYSICS_STEPS * 10);
}

// The same 1000 steps with every step's input recorded, as an attempt of
// the desktop game is, and played back from a run instead of the keys.
void physicsRecorded()
{
    setRecording(true);
    physics();
    setRecording(false);
}

std::vector<StepInput> replayedSteps;

void startReplayed()
{
    startPhysics();
    replayedSteps.assign(PHYSICS_STEPS, StepInput{STEP_RIGHT | STEP_UP, 0, 0, 0});
}

void physicsReplayed()
{
    playSteps(replayedSteps.data(), PHYSICS_STEPS);
    physics();
    playSteps(nullptr, 0);
}

// ---------------------------------------------------------------- sound

// The mixer with every effect voice busy, the ball rolling fast on rough
// floor (its costliest floor) and the music on: one second of samples in
// blocks of one step, as a device asks for them, the voices taken up again
// as they end.
SoundCueQueue soundQueue;
SoundMixer* soundMixer = nullptr;
const SoundCueKind SOUND_EFFECTS[] = {CUE_COIN, CUE_FALL, CUE_WALL, CUE_PUSH, CUE_FINISH, CUE_TICK, CUE_WARNING};
int nextEffect = 0;
std::int16_t soundBlock[SOUND_SAMPLES_PER_STEP];

void pushSound(SoundCueKind kind, int value, int detail)
{
    SoundCue cue;
    // The cue's moment is where the timeline stands: it starts at once.
    cue.ms = static_cast<std::uint32_t>(soundMixer->position() * 10 / 441);
    cue.kind = kind;
    cue.detail = static_cast<unsigned char>(detail);
    cue.value = value;
    soundQueue.push(cue);
}

void startSound()
{
    // A mixer afresh for each kind, with nothing of the last one sounding.
    static std::unique_ptr<SoundMixer> mixer;
    mixer.reset(new SoundMixer(soundQueue));
    soundMixer = mixer.get();
    pushSound(CUE_MUSIC_START, 0, 0);
}

void mixSecond(int voices)
{
    for (int block = 0; block < 100; ++block) {
        // A new speed every step, as a rolling ball gives.
        pushSound(CUE_ROLL, 1100 + (block & 7) * 20, FLOOR_ROUGH);
        for (int busy = soundMixer->busyVoices(); busy < voices; ++busy) {
            pushSound(SOUND_EFFECTS[nextEffect], 700, 0);
            nextEffect = (nextEffect + 1) % static_cast<int>(sizeof SOUND_EFFECTS / sizeof SOUND_EFFECTS[0]);
        }
        soundMixer->render(soundBlock, SOUND_SAMPLES_PER_STEP);
        benchmark::DoNotOptimize(soundBlock[0]);
    }
}

void soundSecond()
{
    mixSecond(SOUND_VOICES);
}

// The usual sound of play: the rolling and the music, no effect.
void soundRolling()
{
    mixSecond(0);
}

// The game side of a frame of play at 60 a second: two steps' events (a
// wall hit, a coin, a push cell), the record read at the frame's end, and
// the mixer taking the cues off the queue.
SoundCueQueue cueQueue;
SoundCues* soundCues = nullptr;
int cueStep = 0;

void startCues()
{
    startPhysics();
    game.phase = PHASE_PLAYING;
    static SoundCues cues(cueQueue);
    soundCues = &cues;
    GameEvent start = GameEvent();
    start.kind = EVENT_ATTEMPT_STARTED;
    start.step = 0;
    cues.hear(start);
    cueStep = 0;
}

void cuesFrame()
{
    for (int i = 0; i < 2; ++i, ++cueStep) {
        GameEvent e = GameEvent();
        e.step = cueStep;
        e.time = cueStep * 10;
        e.kind = EVENT_WALL_HIT;
        e.wall.speed = 0.5f + static_cast<float>(cueStep & 3);
        soundCues->hear(e);
        e.kind = EVENT_COIN_TAKEN;
        soundCues->hear(e);
        e.kind = EVENT_PUSHED;
        soundCues->hear(e);
    }
    game.simClock = cueStep * 10;
    game.velX = 1.0f + static_cast<float>(cueStep & 7) * 0.25f;
    soundCues->afterFrame();
    SoundCue cue;
    while (cueQueue.pop(cue))
        benchmark::DoNotOptimize(cue.value);
}

// ---------------------------------------------------------------- kinds

// One measured thing: its name, how to prepare it and one call of it.
struct Kind {
    std::string name;
    std::function<void()> prepare;
    std::function<void()> run;
};

std::string levelLabel(int index)
{
    return "level" + std::to_string(shipped[static_cast<size_t>(index)].number);
}

std::vector<Kind> kinds()
{
    std::vector<Kind> all;
    all.push_back({"tunnel", [] {}, tunnel});
    all.push_back({"baseline", [] {}, baseline});
    all.push_back({"fetch", [] {}, fetch});
    all.push_back({"shift", [] {}, shift});
    for (size_t i = 0; i < shipped.size(); ++i) {
        const int number = shipped[i].number;
        all.push_back(
            {"frame/playing/" + levelLabel(static_cast<int>(i)), [number] { startPlaying(number); }, playingFrame});
    }
    const int big = shipped[static_cast<size_t>(largest)].number;
    all.push_back({"frame/finished/" + levelLabel(largest), [big] { startFinished(big); }, finishedFrame});
    all.push_back({"frame/open/" + levelLabel(largest), [big] { startOpen(big); }, openFrame});
    all.push_back({"text", startText, drawStatusLines});
    all.push_back({"tables", [] {}, tables});
    all.push_back({"tables/plain", [] {}, tablesPlain});
    all.push_back({"load/" + levelLabel(largest), startLoad, load});
    all.push_back({"physics/1000", startPhysics, physics});
    all.push_back({"physics/1000/recorded", startPhysics, physicsRecorded});
    all.push_back({"physics/1000/replayed", startReplayed, physicsReplayed});
    all.push_back({"sound/second", startSound, soundSecond});
    all.push_back({"sound/second/rolling", startSound, soundRolling});
    all.push_back({"sound/cues/frame", startCues, cuesFrame});
    return all;
}

const Kind* findKind(const std::vector<Kind>& all, const std::string& name)
{
    for (const Kind& kind : all)
        if (kind.name == name)
            return &kind;
    return nullptr;
}

} // namespace

// The function callgrind counts: everything it calls, and nothing else.
extern "C" __attribute__((noinline)) void rollaway_counted(const std::function<void()>* run, int repeat)
{
    for (int i = 0; i < repeat; ++i)
        (*run)();
}

namespace {

// ---------------------------------------------------------------- table

// The console report followed by the figures that matter side by side.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred)
                continue;
            // With repetitions the fastest stands for the name.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min")
                continue;
            if (run.run_type == Run::RT_Iteration && run.repetitions > 1)
                continue;
            const double ns = run.GetAdjustedCPUTime() * (1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit));
            std::string name = run.run_name.function_name;
            repeated = repeated || run.run_type == Run::RT_Aggregate;
            times[name] = ns;
            order.push_back(name);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (times.empty())
            return;
        std::printf("\n%-32s %12s\n", "benchmark", repeated ? "fastest (us)" : "time (us)");
        std::vector<std::string> seen;
        for (const std::string& name : order) {
            bool done = false;
            for (const std::string& s : seen)
                done = done || s == name;
            if (done)
                continue;
            seen.push_back(name);
            std::printf("%-32s %12.2f\n", name.c_str(), times[name] / 1000.0);
        }
        std::printf("\n");
        ratio("tunnel / baseline", "tunnel", "baseline", "(target <= 2.0)");
        ratio("fetch / baseline", "fetch", "baseline", "(the texel reads alone)");
        ratio("tunnel / fetch", "tunnel", "fetch", "(what shading adds)");
        ratio("tables / tables-plain", "tables", "tables/plain", "");
        const std::string big = "frame/playing/" + levelLabel(largest);
        const std::string finished = "frame/finished/" + levelLabel(largest);
        ratio((big + " / baseline").c_str(), big, "baseline", "(target <= 2.5)");
        ratio((finished + " / baseline").c_str(), finished, "baseline", "");
        ratio(("frame/open/" + levelLabel(largest) + " / baseline").c_str(), "frame/open/" + levelLabel(largest),
              "baseline", "(the whole screen tunnel)");
        ratio(("tunnel / " + big).c_str(), "tunnel", big, "(share of the frame)");
        ratio(("text / " + big).c_str(), "text", big, "(share of the frame)");
        if (times.count(big))
            std::printf("%-40s %8.1f\n", "frames per second (largest, playing)", 1e9 / times[big]);
        if (times.count("physics/1000"))
            std::printf("%-40s %8.1f\n", "ns per physics step", times["physics/1000"] / PHYSICS_STEPS);
        if (times.count("sound/second"))
            std::printf("%-40s %8.3f  (target <= 1)\n", "% of a core, mixing the sound", times["sound/second"] / 1e7);
        if (times.count("sound/cues/frame") && times.count(big) && times[big] > 0)
            std::printf("%-40s %8.3f\n", "% of a frame, the sound's game side",
                        100.0 * times["sound/cues/frame"] / times[big]);
        for (const char* kind : {"recorded", "replayed"}) {
            const std::string name = std::string("physics/1000/") + kind;
            if (!times.count(name) || !times.count("physics/1000"))
                continue;
            const double extra = (times[name] - times["physics/1000"]) / PHYSICS_STEPS;
            std::printf("%-40s %8.1f\n", (std::string("ns per step ") + kind + ", beyond the step").c_str(), extra);
            // A frame at 60 a second runs about two steps.
            if (times.count(big) && times[big] > 0)
                std::printf("%-40s %8.3f  (target <= 1)\n", (std::string("% of a frame, ") + kind).c_str(),
                            100.0 * 2 * extra / times[big]);
        }
    }

private:
    void ratio(const char* label, const std::string& top, const std::string& bottom, const char* note)
    {
        if (times.count(top) && times.count(bottom) && times[bottom] > 0)
            std::printf("%-40s %8.2f  %s\n", label, times[top] / times[bottom], note);
    }

    std::map<std::string, double> times;
    std::vector<std::string> order;
    bool repeated = false;
};

} // namespace

int main(int argc, char** argv)
{
    const char* dataDir = nullptr;
    const char* countKind = nullptr;
    int repeat = 10;
    bool listKinds = false;
    bool plainFormat = true;
    std::vector<char*> rest;
    rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc)
            dataDir = argv[++i];
        else if (arg == "--count" && i + 1 < argc)
            countKind = argv[++i];
        else if (arg == "--repeat" && i + 1 < argc)
            repeat = std::atoi(argv[++i]);
        else if (arg == "--kinds")
            listKinds = true;
        else {
            if (arg.rfind("--benchmark_format=", 0) == 0 && arg != "--benchmark_format=console")
                plainFormat = false;
            rest.push_back(argv[i]);
        }
    }
    setUp(dataDir);
    const std::vector<Kind> all = kinds();

    if (listKinds) {
        for (const Kind& kind : all)
            std::printf("%s\n", kind.name.c_str());
        return 0;
    }
    if (countKind) {
        const Kind* kind = findKind(all, countKind);
        if (!kind)
            fail(std::string("unknown kind ") + countKind + " (see --kinds)");
        if (repeat < 1)
            fail("--repeat needs a positive count");
        kind->prepare();
        // One call outside the count, so that first-touch costs stay out.
        kind->run();
        rollaway_counted(&kind->run, repeat);
        return 0;
    }

    for (const Kind& kind : all) {
        const Kind* k = &kind;
        // With repetitions the fastest one stands for the name in the table:
        // on a busy machine it is the one least disturbed by others.
        benchmark::RegisterBenchmark(kind.name.c_str(),
                                     [k](benchmark::State& state) {
                                         k->prepare();
                                         for (auto _ : state)
                                             k->run();
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min",
                                [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    }
    int benchArgc = static_cast<int>(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, rest.data()))
        return 2;
    if (plainFormat) {
        TableReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
