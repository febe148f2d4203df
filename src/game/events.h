// The stream of game events: what happened in the game, in the order it
// happened, for whoever listens (records, runs, later sound, medals and a
// leaderboard). The physics and the phase machine put the events into a
// fixed ring; deliverGameEvents hands each waiting event, oldest first, to
// every listener, and empties the ring. advanceFrame delivers at the end of
// every frame, a pause or its end delivers at once, and a ring that fills
// up within a frame (thousands of steps caught up after the game stood
// still) is delivered before it takes the next event, so no event is lost.
//
// Events inside a physics step carry that step's number in the attempt, so
// that a run played back tells the same events at the same steps at any
// frame rate and on every build; the others carry the game's clock alone.
#ifndef ROLLAWAY_EVENTS_H
#define ROLLAWAY_EVENTS_H

#include "game.h"

enum GameEventKind {
    EVENT_LEVEL_LOADED = 1, // entering Get ready put a level into play
    EVENT_ATTEMPT_STARTED,  // entering play started the attempt's clock
    EVENT_COIN_TAKEN,       // a step took a coin
    EVENT_WALL_HIT,         // a step's ball met a wall and bounced
    EVENT_PUSHED,           // a step's ball was on a push cell
    EVENT_FELL,             // a step asked for the fall
    EVENT_FINISHED,         // a step found the ball on the exit: the level is done
    EVENT_PHASE_ENTERED,    // the phase machine entered a phase
    EVENT_PAUSED,           // the platform paused the game
    EVENT_RESUMED           // and let it go on
};

struct LevelLoadedEvent {
    int levelNumber;          // the level put into play (0 after a missing one)
    int coinCount;            // its coins
    unsigned char digest[32]; // SHA-256 of its file's bytes as loaded
};
struct AttemptStartedEvent {
    int levelNumber;
    int score; // the score before the attempt: what it earns is counted from here
};
struct CoinTakenEvent {
    int index; // in game.coins
    float x;   // the coin's place, in level pixels
    float y;
};
struct WallHitEvent {
    // The ball's speed toward the wall before the bounce, in pixels a step
    // (negative: the ball was already moving away when it was pushed out).
    // A ball held against a wall meets it every step, at a speed near 0.
    float speed;
    float normalX; // the unit push away from the wall
    float normalY;
};
struct PushedEvent {
    int dx; // the push's direction: one of them -1 or 1, the other 0
    int dy;
    int column; // the push cell under the ball
    int row;
};
struct FellEvent {
    int offBoard; // 1: the ball left the board; 0: it rolled onto a hole
    float x;      // the ball's place, in level pixels
    float y;
};
// Told at the end of the exit's step. A ball that also fell in that step
// (carried off the board's edge) did not finish: FELL alone is told.
struct FinishedEvent {
    int timeMs; // the attempt's steps, the exit's step included, in ms
    int bonus;  // the exit's bonus, as paid
    int score;  // the score as the step left it, the bonus and its coins in
    int coinsTaken;
    int coinCount;
};
struct PhaseEnteredEvent {
    Phase phase;
    Phase from;
    int levelNumber;
};
struct ResumedEvent {
    int awayMs; // how long the game stood paused
};

struct GameEvent {
    GameEventKind kind;
    // The attempt's physics step the event happened in (0: the first), for
    // the events of a step and for the attempt's start; -1 for the others.
    int step;
    // The game's clock in ms: a step's start (simClock) for the events that
    // have a step, else readTicks() when it happened.
    int time;
    // The fields of the event's kind; the others are 0.
    union {
        LevelLoadedEvent level;
        AttemptStartedEvent attempt;
        CoinTakenEvent coin;
        WallHitEvent wall;
        PushedEvent push;
        FellEvent fell;
        FinishedEvent finish;
        PhaseEnteredEvent phase;
        ResumedEvent resumed;
    };
};

// Events a frame may put into the ring before it is delivered early: some
// 170 steps' worth at six events a step, far more than any frame at play.
const int GAME_EVENT_RING = 1024;
// Listeners at once: records, runs, sound, medals, a server, and room.
const int MAX_GAME_EVENT_LISTENERS = 8;

// A listener hears every event delivered, in order. It reads the event and
// nothing of the record, which may be in the middle of a step when a full
// ring is delivered early, and changes nothing the game reads.
typedef void (*GameEventListener)(const GameEvent& event, void* context);

// From the next delivery on, `listener` hears every event with `context`.
// False when MAX_GAME_EVENT_LISTENERS listen already, or it listens with
// this context already.
bool listenToGameEvents(GameEventListener listener, void* context);
// It hears no more events, from the next one on (also within a delivery).
// With nobody left listening the waiting events are dropped.
void stopListeningToGameEvents(GameEventListener listener, void* context);
// Hands every waiting event to every listener, oldest first, event by
// event; an event put in during the delivery is delivered in it too.
void deliverGameEvents();
// Events put in and not yet delivered.
int waitingGameEvents();
// Events that could not be kept: only a listener that puts more events in
// (a pause) than the full ring it is delivered from has room for.
int lostGameEvents();

// While one of these lives, nothing is put into the stream: the ghost runs
// the physics on the record to work out its path, which is not play.
struct MutedGameEvents {
    MutedGameEvents();
    ~MutedGameEvents();
    MutedGameEvents(const MutedGameEvents&) = delete;
    MutedGameEvents& operator=(const MutedGameEvents&) = delete;
};

// ---- Putting events in: the physics, the phase machine and the pause.
// Each tests one flag inline, so a stream nobody hears costs the game a
// branch and keeps nothing.

extern bool gameEventsHeard; // someone listens and nothing mutes the stream

void putCoinTaken(int index);
void putWallHit(float normalX, float normalY);
void putPushed(int dx, int dy);
void putFell(bool offBoard);
void putFinished(long long bonus);
void putPhaseEntered(Phase from);
void putLevelLoaded(const unsigned char digest[32]);
void putPaused();
void putResumed(int awayMs);

// In a step, with the step's record.
inline void noteCoinTaken(int index)
{
    if (gameEventsHeard)
        putCoinTaken(index);
}
// The push's unit normal, before the bounce turns the velocity.
inline void noteWallHit(float normalX, float normalY)
{
    if (gameEventsHeard)
        putWallHit(normalX, normalY);
}
// The push of the cell under the ball, before the ball moves.
inline void notePushedX(float push)
{
    if (gameEventsHeard)
        putPushed(push < 0.0f ? -1 : 1, 0);
}
inline void notePushedY(float push)
{
    if (gameEventsHeard)
        putPushed(0, push < 0.0f ? -1 : 1);
}
// A fall asked for; `already`: this call of the physics asked before, and
// told it then.
inline void noteFell(bool already, bool offBoard)
{
    if (gameEventsHeard && !already)
        putFell(offBoard);
}
// After the exit's step, before the clock moves on: `bonus` as it paid.
inline void noteFinished(long long bonus)
{
    if (gameEventsHeard)
        putFinished(bonus);
}
// At the end of enterPhase: the phase entered, and what entering it did
// (the attempt's start; the level's load is told by putLevelLoaded, whose
// digest the phase machine works out only when someone listens).
inline void notePhaseEntered(Phase from)
{
    if (gameEventsHeard)
        putPhaseEntered(from);
}
// The platform's pause and its end: put in and delivered at once, as no
// frame is drawn while paused.
void notePaused();
void noteResumed(int awayMs);

#endif
