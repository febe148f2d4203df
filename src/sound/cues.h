// The game side of the sound: the game's events and what the record says
// at each frame's end (the ball's speed and floor, the time left) turned
// into sound cues, small commands stamped on the sound's timeline, and put
// into a queue that the mixer (mixer.h) empties on its own thread.
//
// The timeline is the game's clock, in ms from an origin chosen when the
// cues start listening: a physics step is 10 ms of it, 441 samples. A
// run played back with 10 ms frames gives the same cues on every build.
#ifndef ROLLAWAY_SOUND_CUES_H
#define ROLLAWAY_SOUND_CUES_H

#include <atomic>
#include <cstdint>

#include "../game/events.h"

enum SoundCueKind : unsigned char {
    CUE_CLOCK,       // a frame's end: where the game's clock is (the live mixer follows it)
    CUE_TICK,        // detail 0: "Get ready!", 1: "Go!"
    CUE_ROLL,        // value: the ball's speed in 1/256 pixel a step; detail: its FloorRule
    CUE_WALL,        // value: the speed into the wall, 1/256 pixel a step
    CUE_COIN,        // value: coins taken just before it in quick succession (the chime rises)
    CUE_PUSH,        // the ball came onto a push cell
    CUE_FALL,        // the ball left the floor
    CUE_FINISH,      // the level is done
    CUE_WARNING,     // value: whole seconds of the time limit left
    CUE_MUSIC_START, // play began: the loop from its start
    CUE_MUSIC_STOP,  // play ended: the loop fades out
    CUE_PLAY_OVER,   // the attempt is left: the rolling stops
    CUE_PAUSE,       // the game stands still: every voice holds
    CUE_RESUME,
};

struct SoundCue {
    std::uint32_t ms; // on the timeline
    SoundCueKind kind;
    unsigned char detail;
    std::int32_t value;
};
// Plain bytes, so that a platform can pass cues on as they are (to a worklet).
static_assert(sizeof(SoundCue) == 12, "a cue is 12 bytes");

// A fixed ring for one producer (the game's thread) and one consumer (the
// mixer's): neither ever waits for the other nor takes a lock. A full ring
// drops the cue and counts it.
class SoundCueQueue {
public:
    static constexpr std::uint32_t CAPACITY = 1024;

    // Producer only.
    bool push(const SoundCue& cue);
    // Consumer only: the oldest cue, false when none waits.
    bool pop(SoundCue& cue);
    // Cues dropped because the ring was full (any thread).
    std::uint32_t dropped() const { return dropCount.load(std::memory_order_relaxed); }

private:
    static_assert((CAPACITY & (CAPACITY - 1)) == 0, "the ring wraps by a mask");
    SoundCue slots[CAPACITY];
    // Free-running counts; the producer writes `tail`, the consumer `head`.
    alignas(64) std::atomic<std::uint32_t> head{0};
    alignas(64) std::atomic<std::uint32_t> tail{0};
    std::atomic<std::uint32_t> dropCount{0};
};

// Below this speed into a wall (about 0.3 pixel a step) there is no click:
// a ball held against a wall meets it every step at about a third of it.
const int WALL_CLICK_MIN_SPEED = 76;
// Coins taken at most this many steps apart chime higher each time.
const int COIN_RUN_STEPS = 40;
// The chime rises this many times at most.
const int COIN_RUN_TOP = 7;
// The seconds left at which the time limit warns.
const int WARNING_SECONDS = 5;

class SoundCues {
public:
    explicit SoundCues(SoundCueQueue& queue) : queue(queue) {}
    ~SoundCues();
    SoundCues(const SoundCues&) = delete;
    SoundCues& operator=(const SoundCues&) = delete;

    // Starts listening to the game's events; the timeline's 0 is `originMs`
    // on the game's clock. False when the stream has no room for it.
    bool listen(int originMs);
    void stopListening();

    // After every advanceFrame, on the game's thread: reads the ball's speed
    // and floor and the time left from the record, and marks the clock.
    void afterFrame();

    // One event of the stream (the listener calls it): reads nothing of the
    // record.
    void hear(const GameEvent& event);

    // Where `time` on the game's clock lies on the timeline.
    std::uint32_t stamp(int time) const
    {
        return static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(origin);
    }

private:
    void put(SoundCueKind kind, int time, int value = 0, int detail = 0);
    void putWall();
    void endAttempt(int time);

    SoundCueQueue& queue;
    bool listening = false;
    int origin = 0;
    bool inPlay = false;
    int lastCoinStep = -1000;
    int coinRun = 0;
    int lastPushStep = -2;
    // The hardest wall hit of the last step that had one, told once that
    // step's hits are all in (a corner meets two walls in one step).
    bool wallWaiting = false;
    int wallStep = 0;
    int wallTime = 0;
    int wallSpeed = 0;
    // The rolling as last told.
    int rollSpeed = 0;
    int rollFloor = 0;
    // The play time the warnings have been looked at up to, in ms.
    std::uint32_t warnedUpTo = 0;
};

#endif
