#include "cues.h"

#include "../game/cells.h"
#include "../game/clock.h"
#include "../game/game.h"

namespace {

void hearCues(const GameEvent& event, void* context)
{
    static_cast<SoundCues*>(context)->hear(event);
}

// The integer square root, so that the speed comes out the same wherever
// the float square root might round otherwise.
std::uint32_t squareRoot(std::uint32_t n)
{
    std::uint32_t root = 0;
    std::uint32_t bit = 1u << 30;
    while (bit > n)
        bit >>= 2;
    while (bit != 0) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

// The ball's speed in 1/256 pixel a step, from the velocity as the step
// left it.
int ballSpeed()
{
    const float squared = game.velX * game.velX + game.velY * game.velY;
    // 32 pixels a step is far beyond any ball that stays on a board.
    if (!(squared < 1024.0f))
        return squared >= 1024.0f ? 32 * 256 : 0;
    return static_cast<int>(squareRoot(static_cast<std::uint32_t>(squared * 65536.0f)));
}

// The floor rule of the cell under the ball, found as the physics finds it.
int floorUnderBall()
{
    if (!game.tiles || !(game.ballX >= 0.0f) || !(game.ballY >= 0.0f))
        return FLOOR_PLAIN;
    const int column = static_cast<int>(game.ballX * 0.03125f);
    const int row = static_cast<int>(game.ballY * 0.03125f);
    if (column >= game.levelWidth || row >= game.levelHeight)
        return FLOOR_PLAIN;
    return cellKind(game.tiles[static_cast<long>(row) * game.levelWidth + column]).floor;
}

} // namespace

bool SoundCueQueue::push(const SoundCue& cue)
{
    const std::uint32_t t = tail.load(std::memory_order_relaxed);
    if (t - head.load(std::memory_order_acquire) >= CAPACITY) {
        dropCount.store(dropCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return false;
    }
    slots[t & (CAPACITY - 1)] = cue;
    tail.store(t + 1, std::memory_order_release);
    return true;
}

bool SoundCueQueue::pop(SoundCue& cue)
{
    const std::uint32_t h = head.load(std::memory_order_relaxed);
    if (h == tail.load(std::memory_order_acquire))
        return false;
    cue = slots[h & (CAPACITY - 1)];
    head.store(h + 1, std::memory_order_release);
    return true;
}

SoundCues::~SoundCues()
{
    stopListening();
}

bool SoundCues::listen(int originMs)
{
    origin = originMs;
    if (listening)
        return true;
    listening = listenToGameEvents(hearCues, this);
    return listening;
}

void SoundCues::stopListening()
{
    if (listening)
        stopListeningToGameEvents(hearCues, this);
    listening = false;
}

void SoundCues::put(SoundCueKind kind, int time, int value, int detail)
{
    SoundCue cue;
    cue.ms = stamp(time);
    cue.kind = kind;
    cue.detail = static_cast<unsigned char>(detail);
    cue.value = value;
    queue.push(cue);
}

void SoundCues::putWall()
{
    if (wallWaiting)
        put(CUE_WALL, wallTime, wallSpeed);
    wallWaiting = false;
}

void SoundCues::endAttempt(int time)
{
    putWall();
    put(CUE_PLAY_OVER, time);
    put(CUE_MUSIC_STOP, time);
    inPlay = false;
    rollSpeed = 0;
}

void SoundCues::hear(const GameEvent& event)
{
    switch (event.kind) {
    case EVENT_PHASE_ENTERED:
        if (event.phase.phase == PHASE_GET_READY) {
            // A restart leaves play without a fall or a finish.
            if (inPlay)
                endAttempt(event.time);
            put(CUE_TICK, event.time, 0, 0);
        } else if (event.phase.phase == PHASE_GO) {
            put(CUE_TICK, event.time, 0, 1);
        }
        break;
    case EVENT_ATTEMPT_STARTED:
        inPlay = true;
        lastCoinStep = -1000;
        coinRun = 0;
        lastPushStep = -2;
        wallWaiting = false;
        rollSpeed = 0;
        rollFloor = FLOOR_PLAIN;
        warnedUpTo = 0;
        put(CUE_MUSIC_START, event.time);
        break;
    case EVENT_COIN_TAKEN:
        if (!inPlay)
            break;
        coinRun =
            event.step - lastCoinStep <= COIN_RUN_STEPS ? (coinRun < COIN_RUN_TOP ? coinRun + 1 : COIN_RUN_TOP) : 0;
        lastCoinStep = event.step;
        put(CUE_COIN, event.time, coinRun);
        break;
    case EVENT_WALL_HIT: {
        if (!inPlay)
            break;
        // In 1/256 pixel a step; a negative speed (moving away already) and
        // an absurd one are both bounded.
        const float speed = event.wall.speed;
        const int q = speed >= 32.0f ? 32 * 256 : speed > 0.0f ? static_cast<int>(speed * 256.0f) : 0;
        if (q < WALL_CLICK_MIN_SPEED)
            break;
        if (wallWaiting && wallStep == event.step) {
            if (q > wallSpeed)
                wallSpeed = q;
            break;
        }
        putWall();
        wallWaiting = true;
        wallStep = event.step;
        wallTime = event.time;
        wallSpeed = q;
        break;
    }
    case EVENT_PUSHED:
        // The stream tells a push in every step on a push cell: the whoosh
        // starts on coming onto one.
        if (inPlay && event.step != lastPushStep + 1 && event.step != lastPushStep)
            put(CUE_PUSH, event.time);
        lastPushStep = event.step;
        break;
    case EVENT_FELL:
        if (!inPlay)
            break;
        putWall();
        put(CUE_FALL, event.time);
        endAttempt(event.time);
        break;
    case EVENT_FINISHED:
        if (!inPlay)
            break;
        putWall();
        put(CUE_FINISH, event.time);
        endAttempt(event.time);
        break;
    case EVENT_PAUSED: put(CUE_PAUSE, event.time); break;
    case EVENT_RESUMED: put(CUE_RESUME, event.time); break;
    default: break;
    }
}

void SoundCues::afterFrame()
{
    putWall();
    if (inPlay && game.phase == PHASE_PLAYING) {
        // Quarters of the speed's unit are not heard; fewer cues.
        const int speed = ballSpeed() & ~3;
        const int floor = floorUnderBall();
        if (speed != rollSpeed || floor != rollFloor)
            put(CUE_ROLL, game.simClock, speed, floor);
        rollSpeed = speed;
        rollFloor = floor;

        // The time limit's last seconds, each at the step it begins.
        const std::uint32_t played =
            static_cast<std::uint32_t>(game.simClock) - static_cast<std::uint32_t>(game.levelStartTime);
        for (int left = WARNING_SECONDS; left >= 1; --left) {
            const long long at = (static_cast<long long>(game.timeLimit) - left) * 1000;
            if (at > static_cast<long long>(warnedUpTo) && at <= static_cast<long long>(played))
                put(CUE_WARNING,
                    static_cast<int>(static_cast<std::uint32_t>(game.levelStartTime) + static_cast<std::uint32_t>(at)),
                    left);
        }
        warnedUpTo = played;
    }
    put(CUE_CLOCK, readTicks());
}
