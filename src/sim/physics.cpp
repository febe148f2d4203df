// The ball's physics in fixed 10 ms steps: steering, cell effects, friction,
// movement, camera, walls, falling off and coins. Every float operation is a
// single-precision one in the order written, so that the same inputs give the
// same ball path on every build.
#include "physics.h"

#include <climits>
#include <cmath>

#include "../game/cells.h"
#include "../game/clock.h"
#include "../game/events.h"
#include "../game/game.h"
#include "cell.h"
#include "steps.h"
#include "walls.h"

namespace {

// The score never decreases; past INT_MAX it stays there instead of wrapping.
void addScore(long long points)
{
    const long long sum = static_cast<long long>(game.score) + points;
    game.score = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

// Bonus for reaching the exit: 25 per whole second left, never below 0,
// plus 100. Worked in 64 bits so no clock or time limit can overflow it.
// The results screen's "Bonus" is worked out apart, and differently on
// purpose: see drawResultLines.
long long exitBonus()
{
    const long long elapsed = static_cast<long long>(game.simClock) - static_cast<long long>(game.levelStartTime);
    long long secondsLeft = game.timeLimit - elapsed / 1000;
    if (secondsLeft < 0)
        secondsLeft = 0;
    return secondsLeft * 25 + 100;
}

// The cell's effect and floor rule as one number, so that one jump picks the
// code for both.
constexpr int stepRule(CellEffect effect, FloorRule floor)
{
    return effect * FLOOR_RULE_COUNT + floor;
}

// The step's rule and push of each cell code, from the cell table.
struct StepRules {
    unsigned char rule[256];
    float push[256];
    constexpr StepRules() : rule(), push()
    {
        for (int code = 0; code < 256; ++code) {
            const CellKind& kind = cellKind(code);
            rule[code] = static_cast<unsigned char>(stepRule(kind.effect, kind.floor));
            push[code] = kind.push;
        }
    }
};
constexpr StepRules STEP_RULES;
// A new effect or floor rule needs its pairs in the step's switch (runStep)
// and these two figures moved on.
static_assert(EFFECT_PUSH_Y == 4 && FLOOR_RULE_COUNT == 3, "the step's switch names every pair");

// What the cell does to the ball. A push adds its signed amount: x + (-a) is
// exactly x - a.
template <CellEffect effect>
inline void applyEffect(float push, bool& fell, bool& finished)
{
    if (effect == EFFECT_HOLE) {
        requestFall();
        noteFell(fell, false);
        fell = true;
    } else if (effect == EFFECT_EXIT) {
        if (!fell) {
            addScore(exitBonus());
            requestFinish();
        }
        finished = true;
    } else if (effect == EFFECT_PUSH_X) {
        notePushedX(push);
        game.velX = game.velX + push;
        game.driveX = game.driveX + push;
    } else if (effect == EFFECT_PUSH_Y) {
        notePushedY(push);
        game.velY = game.velY + push;
        game.driveY = game.driveY + push;
    }
}

// Velocity is pulled toward the drive, then the drive toward the new
// velocity. Codes outside the cell table roll like plain floor.
template <FloorRule floor>
inline void applyFloor()
{
    if (floor == FLOOR_SLIPPERY) {
        game.velX = (game.velX * 63.0f + game.driveX) * 0.015625f;
        game.velY = (game.velY * 63.0f + game.driveY) * 0.015625f;
        game.driveX = (game.velX + game.driveX * 63.0f) * 0.015625f;
        game.driveY = (game.velY + game.driveY * 63.0f) * 0.015625f;
    } else if (floor == FLOOR_ROUGH) {
        game.velX = (game.velX * 0.95f + game.driveX) * 0.5f;
        game.velY = (game.velY * 0.95f + game.driveY) * 0.5f;
        game.driveX = (game.velX + game.driveX) * 0.5f;
        game.driveY = (game.velY + game.driveY) * 0.5f;
    } else {
        game.velX = (game.velX * 0.99f * 7.0f + game.driveX) * 0.125f;
        game.velY = (game.velY * 0.99f * 7.0f + game.driveY) * 0.125f;
        game.driveX = (game.velX + game.driveX * 7.0f) * 0.125f;
        game.driveY = (game.velY + game.driveY * 7.0f) * 0.125f;
    }
}

// One step; true when it found the ball over the exit. `fell` says whether
// a fall was asked for earlier in this call: such a ball stays fallen, so
// the exit then neither pays nor finishes (the call still ends there, so the
// ball's path is the same). The step sets it when it asks for a fall.
bool runStep(bool& fell)
{
    // The cell under the ball before it moves decides the effect and the
    // floor. A centre with no cell (off the board, exactly on its right or
    // bottom edge, or a board without cells) counts as no floor, so a ball
    // there falls off as everywhere else beyond the board.
    int column, row;
    std::size_t index;
    const int tile =
        findCell(game.ballX, game.ballY, column, row, index) ? game.tiles[index] : static_cast<int>(TILE_VOID);

    // What the step reads of the player: the live keys and joystick, or
    // those of a run being played back.
    StepInput input;
    takeStepInput(input);
    if (input.keys & STEP_LEFT)
        game.driveX = game.driveX - 0.1f;
    if (input.keys & STEP_RIGHT)
        game.driveX = game.driveX + 0.1f;
    if (input.keys & STEP_UP)
        game.driveY = game.driveY - 0.1f;
    if (input.keys & STEP_DOWN)
        game.driveY = game.driveY + 0.1f;

    // Analogue tilt, used as read: no dead zone.
    if (input.axes) {
        const float ax = static_cast<float>(input.axisX);
        game.driveX = game.driveX + ax * (1.0f / 32768.0f) * 0.1f;
        const float ay = static_cast<float>(input.axisY);
        game.driveY = game.driveY + ay * (1.0f / 32768.0f) * 0.1f;
    }

    // What the cell does, then how the velocity follows the drive: one jump
    // on the pair the cell table gives the code.
    bool finished = false;
    switch (STEP_RULES.rule[tile]) {
#define ROLLAWAY_RULE(effect, floor)                                                                                   \
    case stepRule(effect, floor):                                                                                      \
        applyEffect<effect>(STEP_RULES.push[tile], fell, finished);                                                    \
        applyFloor<floor>();                                                                                           \
        break;
#define ROLLAWAY_RULES(effect)                                                                                         \
    ROLLAWAY_RULE(effect, FLOOR_PLAIN) ROLLAWAY_RULE(effect, FLOOR_SLIPPERY) ROLLAWAY_RULE(effect, FLOOR_ROUGH)
        ROLLAWAY_RULES(EFFECT_NONE)
        ROLLAWAY_RULES(EFFECT_HOLE)
        ROLLAWAY_RULES(EFFECT_EXIT)
        ROLLAWAY_RULES(EFFECT_PUSH_X)
        ROLLAWAY_RULES(EFFECT_PUSH_Y)
#undef ROLLAWAY_RULES
#undef ROLLAWAY_RULE
    default:
        // STEP_RULES holds no other pair.
        __builtin_unreachable();
    }

    game.ballX = game.ballX + game.velX;
    game.ballY = game.ballY + game.velY;

    // Aim at the point 25 steps ahead and close a twentieth of the gap; a
    // true division, as a multiplication by 0.05 rounds differently.
    game.cameraX = ((160.0f - (game.ballX + game.velX * 25.0f)) + game.cameraX * 19.0f) / 20.0f;
    game.cameraY = ((120.0f - (game.ballY + game.velY * 25.0f)) + game.cameraY * 19.0f) / 20.0f;

    // The dots roll with the drive, not with the velocity.
    const float driveSquared = game.driveX * game.driveX + game.driveY * game.driveY;
    game.rollDistance = game.rollDistance + static_cast<float>(std::sqrt(static_cast<double>(driveSquared)));

    collideWalls();

    // The board's edges themselves still hold the ball.
    const float right = static_cast<float>(32LL * game.levelWidth);
    const float bottom = static_cast<float>(32LL * game.levelHeight);
    if (game.ballX > right || game.ballX < 0.0f || game.ballY > bottom || game.ballY < 0.0f) {
        requestFall();
        noteFell(fell, true);
        fell = true;
    }

    collectCoins();
    return finished;
}

} // namespace

bool stepOnce(bool& fell)
{
    const bool finished = runStep(fell);
    // A finish is told once its step is over (its coins counted) and only
    // when it stands: a ball that fell in the step did not finish.
    if (finished && !fell)
        noteFinished(exitBonus());
    // At the very end of the clock's range simClock stops at INT_MAX
    // rather than overflow; it is then at or past any `now`.
    game.simClock = game.simClock > INT_MAX - 10 ? INT_MAX : game.simClock + 10;
    return finished;
}

bool stepOnce()
{
    bool fell = false;
    return stepOnce(fell);
}

void stepPhysics(int now)
{
    // A run played back has as many steps as the attempt it recorded.
    if (now <= game.simClock || playedStepsEnded()) {
        restBriefly();
        return;
    }
    // Every step that is due runs, however many, until one finds the ball on
    // the exit: a late frame (a slow machine, a stopped process) must not pay
    // the bonus again for each step it catches up, nor turn the finish into
    // a fall. A fall request lets the later steps run as they would, but a
    // ball that fell stays fallen even if they carry it on to the exit.
    bool fell = false;
    do {
        if (stepOnce(fell))
            return;
    } while ((game.simClock < now || playedStepsRunOn()) && !playedStepsEnded());
}

void collectCoins()
{
    for (int i = 0; i < game.coinCount; ++i) {
        Coin& coin = game.coins[i];
        if (coin.taken)
            continue;
        const float dx = coin.x - game.ballX;
        const float dy = coin.y - game.ballY;
        const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        // radius + 12 in double equals the integer sum for every radius and
        // cannot overflow.
        if (distance < static_cast<double>(coin.radius) + 12.0) {
            ++game.coinsTaken;
            coin.taken = 1;
            addScore(10);
            noteCoinTaken(i);
        }
    }
}
