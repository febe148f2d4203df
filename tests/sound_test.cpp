// The game's sound: the cues the game side makes of the events and the
// record, the queue between the game's thread and the mixer's, the mixer's
// samples, and the sound of whole runs played back through the real game
// (src/play/run_sound.h), down to a hash of every sample that the handset's
// build under qemu-arm must come to as well.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../tools/input_script.h"
#include "SDL.h"
#include "app/startup.h"
#include "game/cells.h"
#include "game/events.h"
#include "game/game.h"
#include "level/runfile.h"
#include "play/run_sound.h"
#include "sound/cues.h"
#include "sound/mixer.h"
#include "sound/wav.h"
#include "tool_run.h"

// The game frees its images and tables only at exit, which a test never
// reaches; leak reports would only be noise.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

namespace {

std::vector<SoundCue> drain(SoundCueQueue& queue, bool withClocks = false)
{
    std::vector<SoundCue> cues;
    SoundCue cue;
    while (queue.pop(cue))
        if (withClocks || cue.kind != CUE_CLOCK)
            cues.push_back(cue);
    return cues;
}

SoundCue cueOf(SoundCueKind kind, std::uint32_t ms, int value = 0, int detail = 0)
{
    SoundCue cue;
    cue.ms = ms;
    cue.kind = kind;
    cue.detail = static_cast<unsigned char>(detail);
    cue.value = value;
    return cue;
}

std::string describe(const std::vector<SoundCue>& cues)
{
    std::string text;
    for (const SoundCue& c : cues)
        text += "  kind " + std::to_string(c.kind) + " at " + std::to_string(c.ms) + " ms value " +
            std::to_string(c.value) + " detail " + std::to_string(c.detail) + "\n";
    return text;
}

bool sameCues(const std::vector<SoundCue>& a, const std::vector<SoundCue>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].ms != b[i].ms || a[i].kind != b[i].kind || a[i].value != b[i].value || a[i].detail != b[i].detail)
            return false;
    return true;
}

// ---------------------------------------------------------------- the queue

TEST(SoundCueQueue, KeepsTheOrderAndDropsWhatFindsItFull)
{
    SoundCueQueue queue;
    // Round the ring several times, half full each time.
    std::uint32_t next = 0, expected = 0;
    for (int round = 0; round < 5; ++round) {
        for (std::uint32_t i = 0; i < SoundCueQueue::CAPACITY / 2; ++i)
            ASSERT_TRUE(queue.push(cueOf(CUE_COIN, next++)));
        SoundCue cue;
        while (queue.pop(cue))
            ASSERT_EQ(cue.ms, expected++);
    }
    // Full: the cue that finds no room is dropped and counted, the others kept.
    for (std::uint32_t i = 0; i < SoundCueQueue::CAPACITY; ++i)
        ASSERT_TRUE(queue.push(cueOf(CUE_COIN, i)));
    EXPECT_FALSE(queue.push(cueOf(CUE_COIN, 99999)));
    EXPECT_EQ(queue.dropped(), 1u);
    const std::vector<SoundCue> all = drain(queue);
    ASSERT_EQ(all.size(), SoundCueQueue::CAPACITY);
    EXPECT_EQ(all.back().ms, SoundCueQueue::CAPACITY - 1);
}

// The game's thread puts in while the mixer's takes out: every cue arrives
// once, in order; a push that found the ring full (and was tried again) is
// the only one counted as dropped.
TEST(SoundCueQueue, CarriesCuesFromOneThreadToAnother)
{
    SoundCueQueue queue;
    const std::uint32_t total = 200000;
    std::uint32_t refused = 0;
    std::thread producer([&] {
        for (std::uint32_t i = 0; i < total;) {
            if (queue.push(cueOf(CUE_ROLL, i, static_cast<int>(i * 7)))) {
                ++i;
            } else {
                ++refused;
                std::this_thread::yield();
            }
        }
    });
    std::uint32_t expected = 0;
    bool inOrder = true;
    // A producer that stopped would leave the ring empty for good: the
    // consumer gives up after this many looks at it in a row.
    const long MOST_EMPTY_LOOKS = 50000000;
    long empty = 0;
    while (expected < total && empty < MOST_EMPTY_LOOKS) {
        SoundCue cue;
        if (!queue.pop(cue)) {
            ++empty;
            std::this_thread::yield();
            continue;
        }
        empty = 0;
        inOrder = inOrder && cue.ms == expected && cue.value == static_cast<int>(expected * 7);
        ++expected;
    }
    producer.join();
    EXPECT_EQ(expected, total);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(queue.dropped(), refused);
}

// ---------------------------------------------------------------- the game side

GameEvent stepEvent(GameEventKind kind, int step)
{
    GameEvent e = GameEvent();
    e.kind = kind;
    e.step = step;
    e.time = 5000 + step * 10;
    return e;
}

GameEvent phaseEvent(Phase phase, int time)
{
    GameEvent e = GameEvent();
    e.kind = EVENT_PHASE_ENTERED;
    e.step = -1;
    e.time = time;
    e.phase.phase = phase;
    return e;
}

GameEvent attemptEvent()
{
    GameEvent e = GameEvent();
    e.kind = EVENT_ATTEMPT_STARTED;
    e.step = 0;
    e.time = 5000;
    return e;
}

GameEvent wallEvent(int step, float speed)
{
    GameEvent e = stepEvent(EVENT_WALL_HIT, step);
    e.wall.speed = speed;
    e.wall.normalX = 1.0f;
    return e;
}

// What each run of events makes, on a timeline whose 0 is the clock's 4000.
TEST(SoundCues, MakeCuesOfTheGamesEvents)
{
    const int origin = 4000;
    auto at = [](int step) { return static_cast<std::uint32_t>(1000 + step * 10); };
    // clang-format off
    struct Case {
        const char* name;
        std::vector<GameEvent> events;
        std::vector<SoundCue> cues;
    } cases[] = {
        {"Get ready and Go tick, play starts the music",
         {phaseEvent(PHASE_GET_READY, 4100), phaseEvent(PHASE_GO, 4600), phaseEvent(PHASE_PLAYING, 5000), attemptEvent()},
         {cueOf(CUE_TICK, 100, 0, 0), cueOf(CUE_TICK, 600, 0, 1), cueOf(CUE_MUSIC_START, 1000)}},
        {"no click below the least speed, a click at it, none moving away",
         {attemptEvent(), wallEvent(3, 0.29f), wallEvent(4, 0.3f), wallEvent(9, -2.0f), wallEvent(12, 0.085f)},
         {cueOf(CUE_MUSIC_START, 1000), cueOf(CUE_WALL, at(4), 76)}},
        {"a corner's two walls in one step click once, the harder",
         {attemptEvent(), wallEvent(7, 1.0f), wallEvent(7, 2.0f), wallEvent(8, 0.5f)},
         {cueOf(CUE_MUSIC_START, 1000), cueOf(CUE_WALL, at(7), 512), cueOf(CUE_WALL, at(8), 128)}},
        {"an absurd speed is bounded",
         {attemptEvent(), wallEvent(2, 1e30f)},
         {cueOf(CUE_MUSIC_START, 1000), cueOf(CUE_WALL, at(2), 32 * 256)}},
        {"a push whooshes on coming onto the cells, not in every step on them",
         {attemptEvent(), stepEvent(EVENT_PUSHED, 10), stepEvent(EVENT_PUSHED, 11), stepEvent(EVENT_PUSHED, 12),
          stepEvent(EVENT_PUSHED, 20), stepEvent(EVENT_PUSHED, 21)},
         {cueOf(CUE_MUSIC_START, 1000), cueOf(CUE_PUSH, at(10)), cueOf(CUE_PUSH, at(20))}},
        {"coins in quick succession chime higher, a pause starts again",
         {attemptEvent(), stepEvent(EVENT_COIN_TAKEN, 10), stepEvent(EVENT_COIN_TAKEN, 50),
          stepEvent(EVENT_COIN_TAKEN, 51), stepEvent(EVENT_COIN_TAKEN, 92), stepEvent(EVENT_COIN_TAKEN, 100)},
         {cueOf(CUE_MUSIC_START, 1000), cueOf(CUE_COIN, at(10), 0), cueOf(CUE_COIN, at(50), 1),
          cueOf(CUE_COIN, at(51), 2), cueOf(CUE_COIN, at(92), 0), cueOf(CUE_COIN, at(100), 1)}},
        {"a fall ends play: what its call's later steps do is not heard",
         {attemptEvent(), wallEvent(30, 1.0f), stepEvent(EVENT_FELL, 31), stepEvent(EVENT_COIN_TAKEN, 32),
          wallEvent(32, 3.0f), stepEvent(EVENT_FINISHED, 33)},
         {cueOf(CUE_MUSIC_START, 1000), cueOf(CUE_WALL, at(30), 256), cueOf(CUE_FALL, at(31)),
          cueOf(CUE_PLAY_OVER, at(31)), cueOf(CUE_MUSIC_STOP, at(31))}},
        {"the finish plays the fanfare and stops the music",
         {attemptEvent(), stepEvent(EVENT_FINISHED, 40)},
         {cueOf(CUE_MUSIC_START, 1000), cueOf(CUE_FINISH, at(40)), cueOf(CUE_PLAY_OVER, at(40)),
          cueOf(CUE_MUSIC_STOP, at(40))}},
        {"starting again from play stops it too",
         {attemptEvent(), phaseEvent(PHASE_GET_READY, 6000)},
         {cueOf(CUE_MUSIC_START, 1000), cueOf(CUE_PLAY_OVER, 2000), cueOf(CUE_MUSIC_STOP, 2000),
          cueOf(CUE_TICK, 2000, 0, 0)}},
        {"before play nothing of a step sounds",
         {stepEvent(EVENT_COIN_TAKEN, 3), wallEvent(3, 2.0f), stepEvent(EVENT_PUSHED, 3)},
         {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SoundCueQueue queue;
        SoundCues cues(queue);
        cues.listen(origin);
        for (const GameEvent& e : c.events)
            cues.hear(e);
        // The last step's wall hit is told at the frame's end.
        game.phase = PHASE_NONE;
        cues.afterFrame();
        const std::vector<SoundCue> made = drain(queue);
        EXPECT_TRUE(sameCues(made, c.cues)) << c.name << ": made\n" << describe(made) << "want\n" << describe(c.cues);
    }
}

// The rolling as the record has it at a frame's end: the speed and the
// floor under the ball, told when they change.
TEST(SoundCues, TellTheRollingFromTheRecord)
{
    const Game before = game;
    unsigned char tiles[3] = {TILE_FLOOR, TILE_SLIPPERY, TILE_ROUGH};
    // clang-format off
    struct Case {
        float x, y, velX, velY;
        int speed; // 1/256 pixel a step, in quarters
        int floor;
    } cases[] = {
        {16.0f, 16.0f, 3.0f, 4.0f, 1280, FLOOR_PLAIN},
        {40.0f, 16.0f, 0.0f, -1.5f, 384, FLOOR_SLIPPERY},
        {80.0f, 31.9f, 0.01f, 0.0f, 0, FLOOR_ROUGH},      // 2.56: under a quarter of the unit
        {95.9f, 0.0f, -0.25f, 0.25f, 88, FLOOR_ROUGH},    // sqrt(2) / 4 = 0.3535
        {96.0f, 16.0f, 1.0f, 0.0f, 256, FLOOR_PLAIN},     // off the board's right edge
        {-0.5f, 16.0f, 40.0f, 0.0f, 32 * 256, FLOOR_PLAIN}, // off the left, far too fast
    };
    // clang-format on
    for (const auto& c : cases) {
        SoundCueQueue queue;
        SoundCues cues(queue);
        cues.listen(0);
        cues.hear(attemptEvent());
        game.tiles = tiles;
        game.levelWidth = 3;
        game.levelHeight = 1;
        game.timeLimit = 60;
        game.levelStartTime = 5000;
        game.simClock = 5120;
        game.phase = PHASE_PLAYING;
        game.ballX = c.x;
        game.ballY = c.y;
        game.velX = c.velX;
        game.velY = c.velY;
        cues.afterFrame();
        std::vector<SoundCue> made = drain(queue);
        const SoundCue want = cueOf(CUE_ROLL, 5120, c.speed, c.floor);
        const std::vector<SoundCue> wanted = {cueOf(CUE_MUSIC_START, 5000), want};
        const std::vector<SoundCue> still = {cueOf(CUE_MUSIC_START, 5000)};
        // A ball that has not started to move tells nothing new.
        EXPECT_TRUE(sameCues(made, c.speed == 0 && c.floor == FLOOR_PLAIN ? still : wanted))
            << c.x << "," << c.y << ": made\n"
            << describe(made);
        // The same again tells nothing; a change tells it.
        game.simClock = 5130;
        cues.afterFrame();
        EXPECT_TRUE(drain(queue).empty());
        game.velX = 0.0f;
        game.velY = 0.0f;
        game.simClock = 5140;
        cues.afterFrame();
        made = drain(queue);
        EXPECT_TRUE(c.speed == 0 || (made.size() == 1 && made[0].kind == CUE_ROLL && made[0].value == 0))
            << describe(made);
    }
    game = before;
}

// The time limit's last five seconds warn once a second, at the step each
// begins, however many steps a frame runs; none before, none after.
TEST(SoundCues, WarnOnceASecondInTheTimeLimitsLastFiveSeconds)
{
    const Game before = game;
    struct Case {
        int timeLimit;
        int frameMs;
        std::vector<int> warnAt; // play time in ms
    } cases[] = {
        {8, 10, {3000, 4000, 5000, 6000, 7000}},
        {8, 17, {3000, 4000, 5000, 6000, 7000}},
        {8, 1330, {3000, 4000, 5000, 6000, 7000}},
        {3, 10, {1000, 2000}}, // the first two seconds are already in the last five
        {0, 10, {}},
        {-5, 10, {}},
    };
    for (const auto& c : cases) {
        SoundCueQueue queue;
        SoundCues cues(queue);
        cues.listen(0);
        cues.hear(attemptEvent());
        game.tiles = nullptr;
        game.velX = game.velY = 0.0f;
        game.timeLimit = c.timeLimit;
        game.levelStartTime = 5000;
        game.phase = PHASE_PLAYING;
        for (int played = 0; played <= 12000; played += c.frameMs) {
            game.simClock = 5000 + played;
            cues.afterFrame();
        }
        std::vector<int> warned;
        std::vector<int> left;
        for (const SoundCue& cue : drain(queue)) {
            if (cue.kind == CUE_WARNING) {
                warned.push_back(static_cast<int>(cue.ms) - 5000);
                left.push_back(cue.value);
            }
        }
        EXPECT_EQ(warned, c.warnAt) << "limit " << c.timeLimit << ", frames of " << c.frameMs << " ms";
        for (size_t i = 0; i < left.size(); ++i)
            EXPECT_EQ(left[i], c.timeLimit - c.warnAt[i] / 1000);
    }
    game = before;
}

// ---------------------------------------------------------------- the mixer

std::vector<std::int16_t> mix(const std::vector<SoundCue>& cues, std::uint64_t count, int block, bool music = true,
                              bool muted = false, int volume = 100)
{
    SoundCueQueue queue;
    SoundMixer mixer(queue);
    mixer.setMusic(music);
    mixer.setMuted(muted);
    mixer.setVolume(volume);
    for (const SoundCue& cue : cues)
        queue.push(cue);
    std::vector<std::int16_t> samples;
    while (samples.size() < count)
        renderSoundTo(mixer, samples, std::min<std::uint64_t>(count, samples.size() + static_cast<size_t>(block)));
    EXPECT_EQ(mixer.lateCues(), 0u);
    return samples;
}

double energy(const std::vector<std::int16_t>& s, std::uint64_t from, std::uint64_t to)
{
    double sum = 0;
    for (std::uint64_t i = from; i < to && i < s.size(); ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return sum;
}

int peak(const std::vector<std::int16_t>& s, std::uint64_t from, std::uint64_t to)
{
    int most = 0;
    for (std::uint64_t i = from; i < to && i < s.size(); ++i)
        most = std::max(most, std::abs(static_cast<int>(s[i])));
    return most;
}

// Each cue starts at its own sample, so the samples do not depend on how
// many a device asks for at a time.
TEST(SoundMixer, GivesTheSameSamplesWhateverTheBlocks)
{
    const std::vector<SoundCue> cues = {
        cueOf(CUE_TICK, 3),
        cueOf(CUE_MUSIC_START, 40),
        cueOf(CUE_ROLL, 40, 900, FLOOR_PLAIN),
        cueOf(CUE_COIN, 57, 3),
        cueOf(CUE_ROLL, 80, 300, FLOOR_ROUGH),
        cueOf(CUE_WALL, 91, 700),
        cueOf(CUE_PUSH, 120),
        cueOf(CUE_ROLL, 130, 1200, FLOOR_SLIPPERY),
        cueOf(CUE_WARNING, 200, 1),
        cueOf(CUE_FALL, 230),
        cueOf(CUE_PLAY_OVER, 230),
        cueOf(CUE_MUSIC_STOP, 230),
        cueOf(CUE_FINISH, 600),
    };
    const std::uint64_t count = soundSampleAt(1500);
    const std::vector<std::int16_t> whole = mix(cues, count, static_cast<int>(count));
    for (int block : {1, 7, 441, 512, 4096}) {
        const std::vector<std::int16_t> blocks = mix(cues, count, block);
        EXPECT_TRUE(blocks == whole) << "blocks of " << block;
    }
}

// Every effect alone: silent before its sample, sounding within a
// millisecond of it, and silent again (exactly, no tail) once it is over.
TEST(SoundMixer, EveryEffectStartsAtItsSampleAndEnds)
{
    const struct {
        const char* name;
        SoundCueKind kind;
        int value;
        int detail;
        std::uint32_t over; // ms after which it is silent
    } effects[] = {
        // clang-format off
        {"Get ready tick",   CUE_TICK,    0,    0, 60},
        {"Go tick",          CUE_TICK,    0,    1, 60},
        {"wall",             CUE_WALL,    400,  0, 70},
        {"the hardest wall", CUE_WALL,    4096, 0, 70},
        {"coin",             CUE_COIN,    0,    0, 400},
        {"coin high",        CUE_COIN,    7,    0, 400},
        {"push",             CUE_PUSH,    0,    0, 300},
        {"fall",             CUE_FALL,    0,    0, 1000},
        {"fanfare",          CUE_FINISH,  0,    0, 720},
        {"warning",          CUE_WARNING, 3,    0, 120},
        // clang-format on
    };
    const std::uint32_t startMs = 100;
    for (const auto& e : effects) {
        const std::vector<std::int16_t> s = mix({cueOf(e.kind, startMs, e.value, e.detail)}, soundSampleAt(1500), 441);
        const std::uint64_t start = soundSampleAt(startMs);
        EXPECT_EQ(peak(s, 0, start), 0) << e.name;
        EXPECT_GT(peak(s, start, start + soundMs(1) + soundMs(e.kind == CUE_PUSH ? 20 : 0)), 20) << e.name;
        EXPECT_EQ(peak(s, soundSampleAt(startMs + e.over), s.size()), 0) << e.name;
        // Alone, even at its loudest, no effect reaches the samples' end.
        EXPECT_LT(peak(s, 0, s.size()), 32000) << e.name;
    }
}

// No voice leaves an offset: over a whole loop of the music, and over the
// fanfare and the fall, the samples average out near 0 (a pulse that is
// mostly low has to sit lower when high).
TEST(SoundMixer, NoVoiceLeavesAnOffset)
{
    const struct {
        const char* name;
        SoundCueKind kind;
        std::uint32_t ms;
    } voices[] = {
        {"the music's loop", CUE_MUSIC_START, 7680},
        {"the fanfare", CUE_FINISH, 720},
        {"the fall", CUE_FALL, 1000},
    };
    for (const auto& v : voices) {
        const std::vector<std::int16_t> s = mix({cueOf(v.kind, 0)}, soundSampleAt(v.ms), 441);
        double sum = 0;
        for (std::int16_t x : s)
            sum += x;
        const double rms = std::sqrt(energy(s, 0, s.size()) / static_cast<double>(s.size()));
        EXPECT_LT(std::fabs(sum / static_cast<double>(s.size())), rms / 50) << v.name << ", rms " << rms;
    }
}

// The rolling follows the ball: silent at rest, louder and brighter the
// faster; ice smoother than plain floor, rough floor grittier.
TEST(SoundMixer, TheRollingFollowsTheSpeedAndTheFloor)
{
    auto rolling = [](int speed, int floor) {
        return mix({cueOf(CUE_ROLL, 0, speed, floor)}, soundSampleAt(500), 441);
    };
    const std::uint64_t from = soundSampleAt(100), to = soundSampleAt(500);
    // Brightness: the share of the energy in sample-to-sample change.
    auto brightness = [&](const std::vector<std::int16_t>& s) {
        double change = 0;
        for (std::uint64_t i = from + 1; i < to; ++i)
            change += static_cast<double>(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
        return change / energy(s, from, to);
    };
    EXPECT_EQ(peak(rolling(0, FLOOR_PLAIN), 0, to), 0);
    EXPECT_EQ(peak(rolling(20, FLOOR_PLAIN), 0, to), 0) << "a ball held against a wall";
    for (int floor : {FLOOR_PLAIN, FLOOR_SLIPPERY, FLOOR_ROUGH}) {
        const std::vector<std::int16_t> slow = rolling(256, floor), fast = rolling(1024, floor);
        EXPECT_GT(energy(fast, from, to), 4 * energy(slow, from, to)) << "floor " << floor;
        EXPECT_GT(brightness(fast), 1.5 * brightness(slow)) << "floor " << floor;
    }
    const std::vector<std::int16_t> plain = rolling(768, FLOOR_PLAIN), ice = rolling(768, FLOOR_SLIPPERY),
                                    rough = rolling(768, FLOOR_ROUGH);
    EXPECT_LT(brightness(ice), 0.5 * brightness(plain));
    EXPECT_GT(brightness(rough), 2 * brightness(plain));
    // Grit: rough floor's loudest grains stand far above its usual level.
    auto crest = [&](const std::vector<std::int16_t>& s) {
        return peak(s, from, to) / std::sqrt(energy(s, from, to) / static_cast<double>(to - from));
    };
    EXPECT_GT(crest(rough), 1.3 * crest(plain));
}

// Mute, the music's switch and the volume: the effects as they were, the
// music gone, every sample scaled.
TEST(SoundMixer, MutesLeavesOutTheMusicAndScalesTheVolume)
{
    const std::vector<SoundCue> cues = {cueOf(CUE_MUSIC_START, 0), cueOf(CUE_COIN, 500, 2)};
    const std::uint64_t count = soundSampleAt(1000);
    const std::vector<std::int16_t> full = mix(cues, count, 441);
    const std::vector<std::int16_t> effects = mix({cues[1]}, count, 441);
    EXPECT_GT(peak(full, 0, soundSampleAt(500)), 1000) << "the music plays";
    EXPECT_TRUE(mix(cues, count, 441, false) == effects) << "music off: the coin alone";
    EXPECT_EQ(peak(mix(cues, count, 441, true, true), 0, count), 0) << "muted";
    EXPECT_EQ(peak(mix(cues, count, 441, true, false, 0), 0, count), 0) << "volume 0";
    const std::vector<std::int16_t> half = mix(cues, count, 441, true, false, 50);
    int worst = 0;
    for (std::uint64_t i = 0; i < count; ++i)
        worst = std::max(worst, std::abs(half[i] * 2 - full[i]));
    EXPECT_LE(worst, 3) << "volume 50 halves every sample";
    // The music is quieter than the effects.
    EXPECT_LT(peak(full, 0, soundSampleAt(500)), peak(effects, soundSampleAt(500), count) / 2);
}

// Switching while playing glides rather than jumps: no click.
TEST(SoundMixer, SettingsChangeTheLevelSmoothly)
{
    SoundCueQueue queue;
    SoundMixer mixer(queue);
    queue.push(cueOf(CUE_ROLL, 0, 1200, FLOOR_PLAIN));
    std::vector<std::int16_t> s;
    renderSoundTo(mixer, s, soundSampleAt(200));
    mixer.setMuted(true);
    renderSoundTo(mixer, s, soundSampleAt(400));
    const std::uint64_t at = soundSampleAt(200);
    EXPECT_GT(peak(s, at, at + soundMs(5)), 0) << "fading out";
    EXPECT_EQ(peak(s, at + soundMs(25), s.size()), 0) << "muted";
}

// The live timeline runs behind the game's clock by its delay, plays on
// while the game stands still, and jumps to the clock when it is far off.
TEST(SoundMixer, ALiveTimelineFollowsTheGamesClock)
{
    SoundCueQueue queue;
    SoundMixer mixer(queue, SOUND_LIVE);
    mixer.setLiveDelay(50);
    std::vector<std::int16_t> block(441);
    queue.push(cueOf(CUE_CLOCK, 10000));
    queue.push(cueOf(CUE_COIN, 9990));
    mixer.render(block.data(), 441);
    EXPECT_EQ(mixer.position(), soundSampleAt(9950) + 441);
    EXPECT_EQ(peak(std::vector<std::int16_t>(block.begin(), block.end()), 0, 441), 0) << "the coin is 40 ms ahead";
    for (int i = 0; i < 4; ++i)
        mixer.render(block.data(), 441);
    EXPECT_GT(peak(block, 0, 441), 1000) << "and sounds 40 ms later";
    // No clock for a while: it plays on.
    for (int i = 0; i < 100; ++i)
        mixer.render(block.data(), 441);
    EXPECT_EQ(mixer.position(), soundSampleAt(9950) + 105 * 441);
    // The clock within its slack moves nothing; far off, it jumps.
    queue.push(cueOf(CUE_CLOCK, 11100));
    mixer.render(block.data(), 441);
    EXPECT_EQ(mixer.position(), soundSampleAt(9950) + 106 * 441);
    queue.push(cueOf(CUE_CLOCK, 60000));
    mixer.render(block.data(), 441);
    EXPECT_EQ(mixer.position(), soundSampleAt(59950) + 441);
    // A pause holds every voice; late cues on the live path are no fault.
    queue.push(cueOf(CUE_WARNING, 1000, 2));
    queue.push(cueOf(CUE_PAUSE, 1000));
    mixer.render(block.data(), 441);
    EXPECT_EQ(peak(block, 0, 441), 0);
    queue.push(cueOf(CUE_RESUME, 1000));
    mixer.render(block.data(), 441);
    EXPECT_GT(peak(block, 0, 441), 100);
}

// Nine effects at once: the ninth takes the voice of the oldest.
TEST(SoundMixer, ANewEffectTakesTheOldestVoice)
{
    SoundCueQueue queue;
    SoundMixer mixer(queue);
    queue.push(cueOf(CUE_FALL, 0));
    for (int i = 1; i < SOUND_VOICES; ++i)
        queue.push(cueOf(CUE_COIN, static_cast<std::uint32_t>(i)));
    std::vector<std::int16_t> s;
    renderSoundTo(mixer, s, soundSampleAt(10));
    EXPECT_EQ(mixer.busyVoices(), SOUND_VOICES);
    queue.push(cueOf(CUE_COIN, 20));
    renderSoundTo(mixer, s, soundSampleAt(500));
    // The coins are over at 408 ms; had the fall kept its voice it would sound on.
    EXPECT_EQ(mixer.busyVoices(), 0);
}

// ---------------------------------------------------------------- whole runs

// The effects of shipped-level1-coins, as the tests and runsound make them.
const std::uint64_t LEVEL1_EFFECTS_SAMPLES = 337365;
const std::uint64_t LEVEL1_EFFECTS_HASH = 0x7b53f948bc927167ULL;

std::uint64_t hashSamples(const std::vector<std::int16_t>& samples)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (std::int16_t s : samples) {
        const std::uint16_t u = static_cast<std::uint16_t>(s);
        hash = (hash ^ (u & 0xFF)) * 1099511628211ULL;
        hash = (hash ^ (u >> 8)) * 1099511628211ULL;
    }
    return hash;
}

std::string fileBytes(const std::string& path)
{
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, n);
    std::fclose(file);
    return bytes;
}

RunRecord runFile(const char* name)
{
    RunRecord run;
    std::string why;
    EXPECT_TRUE(readRunFile(std::string(ROLLAWAY_SOURCE_DIR "/fuzz/run-corpus/") + name, run, &why)) << why;
    return run;
}

// A run of a level of the test's own: the steps' keys.
RunRecord runOf(const std::string& level, const std::vector<std::pair<int, Uint8>>& held)
{
    RunRecord run;
    run.title = "Sound";
    run.level = level;
    for (const auto& stretch : held)
        run.steps.insert(run.steps.end(), static_cast<size_t>(stretch.first), StepInput{stretch.second, 0, 0, 0});
    run.timeMs = static_cast<int>(run.steps.size()) * 10;
    return run;
}

// A shipped level played by its script in tests/solutions, or by keys held.
RunRecord shippedRun(int level, bool byScript, Uint8 keys = 0)
{
    RunRecord run;
    run.title = "";
    run.level = fileBytes(ROLLAWAY_SOURCE_DIR "/data/level" + std::to_string(level) + ".txt");
    EXPECT_FALSE(run.level.empty());
    std::vector<SolutionMove> moves;
    std::string why;
    if (byScript) {
        EXPECT_TRUE(readSolution(
            (ROLLAWAY_SOURCE_DIR "/tests/solutions/level" + std::to_string(level) + ".txt").c_str(), moves, &why))
            << why;
    }
    // The script's keys step by step, well past its last line.
    const int steps = (moves.empty() ? 0 : moves.back().ms / 10) + 3000;
    for (int k = 0; k < steps; ++k) {
        Uint8 held = keys;
        for (const SolutionMove& m : moves)
            if (m.ms <= k * 10)
                held = static_cast<Uint8>((m.left ? STEP_LEFT : 0) | (m.right ? STEP_RIGHT : 0) | (m.up ? STEP_UP : 0) |
                                          (m.down ? STEP_DOWN : 0));
        run.steps.push_back(StepInput{held, 0, 0, 0});
    }
    run.timeMs = steps * 10;
    return run;
}

// Every event of a replay, for where things happened.
std::vector<GameEvent> heard;
void hearEvent(const GameEvent& event, void*)
{
    heard.push_back(event);
}

class SoundRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(ROLLAWAY_SOURCE_DIR "/data"), 0);
        game = Game();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        game.screen = SDL_SetVideoMode(320, 240, 32, 0);
        ASSERT_NE(game.screen, nullptr) << SDL_GetError();
        loadAssets();
    }

    void TearDown() override
    {
        SDL_Quit();
        ASSERT_EQ(chdir(previous), 0);
    }

    RunSound play(const RunRecord& run, bool music = true, bool muted = false, int volume = 100)
    {
        RunSoundOptions options;
        options.music = music;
        options.muted = muted;
        options.volume = volume;
        options.listener = hearEvent;
        heard.clear();
        RunSound sound;
        std::string why;
        EXPECT_TRUE(renderRunSound(run, options, sound, &why)) << why;
        EXPECT_EQ(sound.late, 0u);
        origin = sound.originMs;
        return sound;
    }

    // Where an event's moment lies in the samples.
    std::uint64_t sampleOf(const GameEvent& e) const
    {
        return soundSampleAt(static_cast<std::uint32_t>(e.time - origin));
    }

    const GameEvent* first(GameEventKind kind, Phase phase = PHASE_NONE) const
    {
        for (const GameEvent& e : heard)
            if (e.kind == kind && (kind != EVENT_PHASE_ENTERED || e.phase.phase == phase))
                return &e;
        return nullptr;
    }

    char previous[4096];
    int origin = 0;
};

// Before the first event there is nothing, and nothing sounds between the
// ticks but the ticks; the music waits for play.
TEST_F(SoundRuns, SilentBeforeTheFirstEventAndBetweenTheTicks)
{
    const RunSound sound = play(runFile("shipped-level1-coins"));
    const GameEvent* ready = first(EVENT_PHASE_ENTERED, PHASE_GET_READY);
    const GameEvent* go = first(EVENT_PHASE_ENTERED, PHASE_GO);
    const GameEvent* start = first(EVENT_ATTEMPT_STARTED);
    ASSERT_TRUE(ready && go && start);
    const std::vector<std::int16_t>& s = sound.samples;
    const std::uint64_t tick = soundMs(60);
    EXPECT_EQ(sampleOf(heard.front()), sampleOf(*ready));
    EXPECT_EQ(peak(s, 0, sampleOf(*ready)), 0) << "before Get ready";
    EXPECT_GT(peak(s, sampleOf(*ready), sampleOf(*ready) + soundMs(2)), 1000) << "the Get ready tick";
    EXPECT_EQ(peak(s, sampleOf(*ready) + tick, sampleOf(*go)), 0) << "between the ticks";
    EXPECT_GT(peak(s, sampleOf(*go), sampleOf(*go) + soundMs(2)), 1000) << "the Go tick";
    EXPECT_EQ(peak(s, sampleOf(*go) + tick, sampleOf(*start)), 0) << "after Go, before play";
    EXPECT_GT(peak(s, sampleOf(*start), sampleOf(*start) + soundMs(5)), 100) << "the music with play";
}

// Each coin chimes at the step that took it: the sound's energy rises within
// a few ms of the attempt's start plus the step times 441 samples.
TEST_F(SoundRuns, ACoinChimesAtTheStepThatTookIt)
{
    const RunSound sound = play(runFile("shipped-level1-coins"), false);
    const GameEvent* start = first(EVENT_ATTEMPT_STARTED);
    ASSERT_TRUE(start);
    int coins = 0;
    for (const GameEvent& e : heard) {
        if (e.kind != EVENT_COIN_TAKEN)
            continue;
        ++coins;
        const std::uint64_t at = sampleOf(*start) + static_cast<std::uint64_t>(e.step) * 441;
        EXPECT_EQ(sampleOf(e), at);
        const double before = energy(sound.samples, at - soundMs(3), at);
        const double after = energy(sound.samples, at, at + soundMs(3));
        EXPECT_GT(after, 2 * before + 1e6) << "coin " << e.coin.index << " at step " << e.step;
    }
    EXPECT_EQ(coins, 22);
}

// A ball driven into a wall and held there: the first, fast hit clicks
// louder than the slower bounce after it; resting on the wall is silent.
TEST_F(SoundRuns, AFasterWallHitClicksLouderAndARestingBallIsSilent)
{
    const RunRecord run = runOf("########\n#E__S__#\n########\n@30@Wall@\n", {{300, STEP_RIGHT}, {400, STEP_LEFT}});
    const RunSound sound = play(run, false);
    std::vector<std::pair<float, std::uint64_t>> hits;
    for (const GameEvent& e : heard)
        if (e.kind == EVENT_WALL_HIT && e.step < 300)
            hits.push_back({e.wall.speed, sampleOf(e)});
    ASSERT_GE(hits.size(), 10u);
    // The hits slow down: 2.5 pixels a step, 0.6, then a ball at rest.
    ASSERT_GT(hits[0].first, 2.0f);
    ASSERT_GT(hits[1].first, 0.4f);
    ASSERT_LT(hits[1].first, 1.0f);
    ASSERT_LT(hits[2].first, 0.3f);
    const int click = soundMs(15);
    const int fast = peak(sound.samples, hits[0].second, hits[0].second + click);
    const int slow = peak(sound.samples, hits[1].second, hits[1].second + click);
    const int bed = peak(sound.samples, hits[1].second - soundMs(20), hits[1].second);
    EXPECT_GT(slow, 2 * bed + 200) << "the slower hit still clicks";
    EXPECT_GT(fast, slow * 3 / 2) << "the faster louder";
    // From a little after the last click to the turn: held on the wall, no buzz.
    const GameEvent* start = first(EVENT_ATTEMPT_STARTED);
    ASSERT_TRUE(start);
    EXPECT_EQ(peak(sound.samples, hits[2].second + soundMs(80), sampleOf(*start) + 300 * 441), 0);
}

// Mute gives silence; music off gives the effects alone, with nothing while
// the ball waits; music on plays from the attempt's start to its end.
TEST_F(SoundRuns, MuteAndMusicOff)
{
    const RunRecord waiting = runOf("#######\n#S___E#\n#######\n@30@Wait@\n", {{200, 0}, {300, STEP_RIGHT}});
    const RunSound withMusic = play(waiting);
    const GameEvent* start = first(EVENT_ATTEMPT_STARTED);
    ASSERT_TRUE(start);
    const std::uint64_t playAt = sampleOf(*start), moveAt = playAt + 200 * 441;
    const RunSound noMusic = play(waiting, false);
    const RunSound muted = play(waiting, true, true);
    ASSERT_EQ(noMusic.samples.size(), withMusic.samples.size());
    ASSERT_EQ(muted.samples.size(), withMusic.samples.size());
    EXPECT_EQ(peak(muted.samples, 0, muted.samples.size()), 0) << "muted";
    EXPECT_EQ(peak(noMusic.samples, playAt, moveAt), 0) << "no music while the ball waits";
    EXPECT_GT(peak(withMusic.samples, playAt, playAt + soundMs(5)), 100) << "the music";
    EXPECT_GT(peak(noMusic.samples, moveAt, noMusic.samples.size()), 1000) << "the effects are there";
    EXPECT_TRUE(std::equal(noMusic.samples.begin(), noMusic.samples.begin() + static_cast<long>(playAt),
                           withMusic.samples.begin()))
        << "the same before play";
    const GameEvent* finish = first(EVENT_FINISHED);
    ASSERT_TRUE(finish);
    EXPECT_EQ(peak(withMusic.samples, sampleOf(*finish) + soundMs(720), withMusic.samples.size()), 0)
        << "the music stops with play, the fanfare after it";
}

// The whole stream of a few runs, sample for sample: the same on every
// build (the handset's under qemu-arm too). A change to the sound, the
// levels, their scripts or the physics changes these; the failure prints
// the table anew.
TEST_F(SoundRuns, EveryBuildMakesTheSameSamples)
{
    struct Case {
        const char* name;
        RunRecord run;
        bool music;
        std::uint64_t samples;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"shipped-level0", runFile("shipped-level0"), true, 255780, 0x092ecf4a9bf45c0eULL},
        {"shipped-level1-coins", runFile("shipped-level1-coins"), true, 337365, 0x1d28e587ee896ff0ULL},
        {"shipped-level1-coins, no music", runFile("shipped-level1-coins"), false, LEVEL1_EFFECTS_SAMPLES,
         LEVEL1_EFFECTS_HASH},
        {"shipped-level2", runFile("shipped-level2"), false, 322371, 0xf6ed5c4992dd4188ULL},
        {"level 2 into the gap", shippedRun(2, false, STEP_DOWN), true, 138915, 0x4c538e27de76e4a3ULL},
        {"level 8 on ice", shippedRun(8, true), true, 366912, 0xc1b98f306348c533ULL},
        {"level 9 on rough floor", shippedRun(9, true), false, 504063, 0xfdb1f25fcbf22a2fULL},
    };
    std::string table;
    bool same = true;
    for (const Case& c : cases) {
        const RunSound sound = play(c.run, c.music);
        const std::uint64_t hash = hashSamples(sound.samples);
        char line[160];
        std::snprintf(line, sizeof line, "  %s: %llu samples, hash 0x%016llxULL\n", c.name,
                      static_cast<unsigned long long>(sound.samples.size()), static_cast<unsigned long long>(hash));
        table += line;
        same = same && sound.samples.size() == c.samples && hash == c.hash;
    }
    EXPECT_TRUE(same) << table;
}

// ---------------------------------------------------------------- the tool

class RunSoundTool : public ToolFolder {};

TEST_F(RunSoundTool, WritesTheRunsSoundAsAWavFile)
{
    const std::string out = folder + "/level1.wav";
    const ToolRun done = runTool("runsound",
                                 "--data " ROLLAWAY_SOURCE_DIR "/data --no-music " ROLLAWAY_SOURCE_DIR
                                 "/fuzz/run-corpus/shipped-level1-coins " +
                                     out);
    ASSERT_EQ(done.status, 0) << done.output;
    const std::string wav = fileBytes(out);
    ASSERT_GT(wav.size(), 44u);
    auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(wav[at]) |
                                     static_cast<unsigned char>(wav[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u) << "PCM";
    EXPECT_EQ(u16(22), 1u) << "mono";
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u32(28), 88200u);
    EXPECT_EQ(u16(32), 2u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(u32(40), wav.size() - 44);
    std::vector<std::int16_t> samples;
    for (size_t at = 44; at + 1 < wav.size(); at += 2)
        samples.push_back(static_cast<std::int16_t>(u16(at)));
    // The tool plays the run as the tests do, on whatever build it is.
    EXPECT_EQ(samples.size(), LEVEL1_EFFECTS_SAMPLES);
    EXPECT_EQ(hashSamples(samples), LEVEL1_EFFECTS_HASH);
    EXPECT_NE(done.output.find("level1.wav: " + std::to_string(samples.size()) + " samples"), std::string::npos)
        << done.output;
}

TEST_F(RunSoundTool, RefusesWhatItCannotPlay)
{
    const std::string level = write("level.txt", "#####\n#S_E#\n#####\n");
    const struct {
        const char* name;
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        {"no files", "", 2, "a run file and a WAV file"},
        {"one file", "run", 2, "a run file and a WAV file"},
        {"a bad volume", "--volume 101 a b", 2, "bad volume"},
        {"an unknown option", "--loud a b", 2, "unknown option"},
        {"no such run", folder + "/none " + folder + "/out.wav", 1, "cannot play"},
        {"a level file, not a run", level + " " + folder + "/out.wav", 1, "not a run file"},
    };
    for (const auto& c : cases) {
        const ToolRun done = runTool("runsound", c.arguments);
        EXPECT_EQ(done.status, c.status) << c.name << ": " << done.output;
        EXPECT_NE(done.output.find(c.says), std::string::npos) << c.name << ": " << done.output;
    }
    EXPECT_NE(access((folder + "/out.wav").c_str(), F_OK), 0) << "nothing written";
}

} // namespace
