#include "events.h"

#include <climits>
#include <cstring>

#include "clock.h"

bool gameEventsHeard = false;

namespace {

static_assert((GAME_EVENT_RING & (GAME_EVENT_RING - 1)) == 0, "the ring wraps by a mask");

GameEvent ring[GAME_EVENT_RING];
int first = 0;   // the oldest waiting event
int waiting = 0; // events put in, not yet delivered
int lost = 0;

struct Listener {
    GameEventListener call; // nullptr: stopped during a delivery, removed after it
    void* context;
};
Listener listeners[MAX_GAME_EVENT_LISTENERS];
int listenerCount = 0;
int muted = 0;
bool delivering = false;

void updateHeard()
{
    gameEventsHeard = listenerCount > 0 && muted == 0;
}

// Drops the listeners stopped during a delivery, keeping the others' order.
void compactListeners()
{
    int kept = 0;
    for (int i = 0; i < listenerCount; ++i)
        if (listeners[i].call)
            listeners[kept++] = listeners[i];
    listenerCount = kept;
    updateHeard();
}

// The steps the attempt has run before this one, as the physics counts them:
// both clocks move on together through a pause, and modulo 2^32.
int currentStep()
{
    const Uint32 ms = static_cast<Uint32>(game.simClock) - static_cast<Uint32>(game.levelStartTime);
    return static_cast<int>(ms / 10u);
}

// An event of a step: the step's number and its start on the clock.
GameEvent stepEvent(GameEventKind kind)
{
    GameEvent event = GameEvent();
    event.kind = kind;
    event.step = currentStep();
    event.time = game.simClock;
    return event;
}

// An event outside the steps: the clock alone.
GameEvent clockEvent(GameEventKind kind, int time)
{
    GameEvent event = GameEvent();
    event.kind = kind;
    event.step = -1;
    event.time = time;
    return event;
}

void put(const GameEvent& event)
{
    if (waiting == GAME_EVENT_RING) {
        // Full: the listeners hear what waits now rather than lose it. A
        // listener's own event within a delivery finds the ring full only
        // when it puts in more than the one slot its event freed.
        if (delivering) {
            ++lost;
            return;
        }
        deliverGameEvents();
    }
    ring[(first + waiting) & (GAME_EVENT_RING - 1)] = event;
    ++waiting;
}

int clampToInt(long long value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

} // namespace

bool listenToGameEvents(GameEventListener listener, void* context)
{
    if (!listener)
        return false;
    for (int i = 0; i < listenerCount; ++i)
        if (listeners[i].call == listener && listeners[i].context == context)
            return false;
    if (listenerCount == MAX_GAME_EVENT_LISTENERS && !delivering)
        compactListeners();
    if (listenerCount == MAX_GAME_EVENT_LISTENERS)
        return false;
    listeners[listenerCount++] = Listener{listener, context};
    updateHeard();
    return true;
}

void stopListeningToGameEvents(GameEventListener listener, void* context)
{
    for (int i = 0; i < listenerCount; ++i)
        if (listeners[i].call == listener && listeners[i].context == context)
            listeners[i].call = nullptr;
    if (!delivering)
        compactListeners();
    if (listenerCount == 0) {
        first = 0;
        waiting = 0;
    }
}

void deliverGameEvents()
{
    // Every frame calls this; most have nothing to deliver.
    if (delivering || waiting == 0)
        return;
    delivering = true;
    while (waiting > 0) {
        // Taken out first, so that an event a listener puts in has room.
        const GameEvent event = ring[first];
        first = (first + 1) & (GAME_EVENT_RING - 1);
        --waiting;
        // A listener that starts listening now hears the next event on.
        const int count = listenerCount;
        for (int i = 0; i < count; ++i)
            if (listeners[i].call)
                listeners[i].call(event, listeners[i].context);
    }
    delivering = false;
    compactListeners();
}

int waitingGameEvents()
{
    return waiting;
}

int lostGameEvents()
{
    return lost;
}

MutedGameEvents::MutedGameEvents()
{
    ++muted;
    updateHeard();
}

MutedGameEvents::~MutedGameEvents()
{
    --muted;
    updateHeard();
}

void putCoinTaken(int index)
{
    GameEvent event = stepEvent(EVENT_COIN_TAKEN);
    event.coin.index = index;
    event.coin.x = game.coins[index].x;
    event.coin.y = game.coins[index].y;
    put(event);
}

void putWallHit(float normalX, float normalY)
{
    GameEvent event = stepEvent(EVENT_WALL_HIT);
    // The velocity's part against the push: toward the wall.
    event.wall.speed = -(game.velX * normalX + game.velY * normalY);
    event.wall.normalX = normalX;
    event.wall.normalY = normalY;
    put(event);
}

void putPushed(int dx, int dy)
{
    GameEvent event = stepEvent(EVENT_PUSHED);
    event.push.dx = dx;
    event.push.dy = dy;
    // The cell the step found under the ball, found as the physics finds it
    // (x * (1/32) is exactly x / 32); a push cell is on the board.
    event.push.column = static_cast<int>(game.ballX * 0.03125f);
    event.push.row = static_cast<int>(game.ballY * 0.03125f);
    put(event);
}

void putFell(bool offBoard)
{
    GameEvent event = stepEvent(EVENT_FELL);
    event.fell.offBoard = offBoard ? 1 : 0;
    event.fell.x = game.ballX;
    event.fell.y = game.ballY;
    put(event);
}

void putFinished(long long bonus)
{
    GameEvent event = stepEvent(EVENT_FINISHED);
    // The exit's step counts: the time a run of the attempt holds.
    event.finish.timeMs = clampToInt((static_cast<long long>(event.step) + 1) * 10);
    event.finish.bonus = clampToInt(bonus);
    event.finish.score = game.score;
    event.finish.coinsTaken = game.coinsTaken;
    event.finish.coinCount = game.coinCount;
    put(event);
}

void putPhaseEntered(Phase from)
{
    GameEvent event = clockEvent(EVENT_PHASE_ENTERED, game.phaseStartTime);
    event.phase.phase = game.phase;
    event.phase.from = from;
    event.phase.levelNumber = game.levelNumber;
    put(event);
    if (game.phase == PHASE_PLAYING) {
        // The attempt's clock starts: its steps count from here.
        GameEvent start = clockEvent(EVENT_ATTEMPT_STARTED, game.levelStartTime);
        start.step = 0;
        start.attempt.levelNumber = game.levelNumber;
        start.attempt.score = game.score;
        put(start);
    }
}

void putLevelLoaded(const unsigned char digest[32])
{
    GameEvent event = clockEvent(EVENT_LEVEL_LOADED, game.phaseStartTime);
    event.level.levelNumber = game.levelNumber;
    event.level.coinCount = game.coinCount;
    std::memcpy(event.level.digest, digest, sizeof event.level.digest);
    put(event);
}

void putPaused()
{
    put(clockEvent(EVENT_PAUSED, readTicks()));
}

void putResumed(int awayMs)
{
    GameEvent event = clockEvent(EVENT_RESUMED, readTicks());
    event.resumed.awayMs = awayMs;
    put(event);
}

void notePaused()
{
    if (!gameEventsHeard)
        return;
    putPaused();
    deliverGameEvents();
}

void noteResumed(int awayMs)
{
    if (!gameEventsHeard)
        return;
    putResumed(awayMs);
    deliverGameEvents();
}
