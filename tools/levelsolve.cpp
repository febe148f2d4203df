// levelsolve: looks for a way to finish a level with the game's own physics
// and prints it as an input script (held keys over time) in the format of
// tests/solutions/README.md.
//
//   levelsolve [--every MS] [--beam N] [--seconds S] FILE
//
// A beam search: every MS milliseconds (default 100) each kept attempt tries
// the nine key choices (nothing, four directions, four diagonals), runs the
// real stepPhysics for that long, drops the attempts that fall off, and keeps
// the N (default 3000) that are closest to an exit along the floor. Stops at
// the first attempt that reaches an exit, or after S seconds of play
// (default: the level's time limit). Exit status 0 when a script was found.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "SDL.h"
#include "game/clock.h"
#include "game/game.h"
#include "level/level.h"
#include "sim/physics.h"

namespace {

Uint32 frozenTicks()
{
    return 0;
}

// The distance field is kept on a grid of 4-pixel squares.
const int SUB = 8;
const float SUB_SIZE = 32.0f / SUB;
const float FAR = 1e30f;

int gridW = 0, gridH = 0;
std::vector<float> distanceToExit;

int tileAt(int column, int row)
{
    if (column < 0 || row < 0 || column >= game.levelWidth || row >= game.levelHeight)
        return TILE_VOID;
    return game.tiles[row * game.levelWidth + column];
}

// Distance from point (x, y) to the nearest cell whose code is `code` among
// the cells around it (and to the board's edge when code is TILE_VOID).
float clearance(float x, float y, int code)
{
    int column = static_cast<int>(x / 32), row = static_cast<int>(y / 32);
    float best = FAR;
    for (int r = row - 1; r <= row + 1; ++r)
        for (int c = column - 1; c <= column + 1; ++c) {
            if (tileAt(c, r) != code)
                continue;
            float dx = std::max(std::max(c * 32.0f - x, x - (c * 32.0f + 32)), 0.0f);
            float dy = std::max(std::max(r * 32.0f - y, y - (r * 32.0f + 32)), 0.0f);
            best = std::min(best, std::sqrt(dx * dx + dy * dy));
        }
    return best;
}

std::vector<float> stepCost;

// What each grid square costs to cross: walls and holes cannot be crossed,
// squares near a hole cost more, so the search keeps away from edges unless
// it must.
void buildStepCost()
{
    gridW = game.levelWidth * SUB;
    gridH = game.levelHeight * SUB;
    const int n = gridW * gridH;
    std::vector<float>& cost = stepCost;
    cost.assign(n, FAR);
    for (int gy = 0; gy < gridH; ++gy)
        for (int gx = 0; gx < gridW; ++gx) {
            float x = (gx + 0.5f) * SUB_SIZE, y = (gy + 0.5f) * SUB_SIZE;
            int t = tileAt(gx / SUB, gy / SUB);
            if (t == TILE_VOID || t == TILE_WALL || clearance(x, y, TILE_WALL) < 11)
                continue;
            float hole = clearance(x, y, TILE_VOID);
            cost[gy * gridW + gx] = hole < 16 ? 3.0f : 1.0f;
        }
}

// Floor distance from every grid square to the nearest goal square, going
// round walls and holes.
std::vector<float> distanceField(const std::vector<char>& goal)
{
    const int n = gridW * gridH;
    const std::vector<float>& cost = stepCost;
    std::vector<float> field(n, FAR);
    typedef std::pair<float, int> Item;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    for (int i = 0; i < n; ++i)
        if (goal[i]) {
            field[i] = 0;
            open.push({0.0f, i});
        }
    while (!open.empty()) {
        Item top = open.top();
        open.pop();
        if (top.first > field[top.second])
            continue;
        int gx = top.second % gridW, gy = top.second / gridW;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int x = gx + dx, y = gy + dy;
                if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= gridW || y >= gridH)
                    continue;
                int j = y * gridW + x;
                if (cost[j] >= FAR)
                    continue;
                float d = top.first + cost[j] * SUB_SIZE * (dx && dy ? 1.41421356f : 1.0f);
                if (d < field[j]) {
                    field[j] = d;
                    open.push({d, j});
                }
            }
    }
    return field;
}

// With --coins, one field for each coin; the search then takes the coins
// one by one, nearest first, before it heads for the exit.
float fieldAt(const std::vector<float>& field, float x, float y)
{
    if (x < 0 || y < 0)
        return FAR;
    int gx = static_cast<int>(x / SUB_SIZE), gy = static_cast<int>(y / SUB_SIZE);
    if (gx >= gridW || gy >= gridH)
        return FAR;
    return field[gy * gridW + gx];
}

// Coins the search goes for: those the floor leads to from the start.
std::vector<int> wantedCoin;
std::vector<std::vector<float>> distanceToCoin;
const int MAX_COINS = 256;
const float COIN_WEIGHT = 100000;

void buildDistanceFields(bool coins)
{
    buildStepCost();
    const int n = gridW * gridH;
    std::vector<char> goal(n, 0);
    for (int i = 0; i < n; ++i)
        goal[i] = tileAt(i % gridW / SUB, i / gridW / SUB) == TILE_EXIT;
    distanceToExit = distanceField(goal);
    if (!coins)
        return;
    for (int k = 0; k < game.coinCount; ++k) {
        for (int i = 0; i < n; ++i) {
            float dx = (i % gridW + 0.5f) * SUB_SIZE - game.coins[k].x;
            float dy = (i / gridW + 0.5f) * SUB_SIZE - game.coins[k].y;
            goal[i] = dx * dx + dy * dy < 16 * 16;
        }
        std::vector<float> field = distanceField(goal);
        if (fieldAt(field, game.ballX, game.ballY) >= FAR) {
            std::fprintf(stderr, "levelsolve: the coin at column %d row %d cannot be reached; left out\n",
                         static_cast<int>(game.coins[k].x) / 32, static_cast<int>(game.coins[k].y) / 32);
            continue;
        }
        wantedCoin.push_back(k);
        distanceToCoin.push_back(field);
    }
}


// How far the ball in the game record is from being done: the floor distance
// to the exit, or, while coins are wanted, to the nearest coin left plus a
// large weight for each coin left.
float rankOfBall()
{
    float exit = fieldAt(distanceToExit, game.ballX, game.ballY);
    if (exit >= FAR || distanceToCoin.empty())
        return exit;
    float nearest = FAR;
    int left = 0;
    for (size_t k = 0; k < distanceToCoin.size(); ++k)
        if (!game.coins[wantedCoin[k]].taken) {
            ++left;
            nearest = std::min(nearest, fieldAt(distanceToCoin[k], game.ballX, game.ballY));
        }
    return left == 0 ? exit : left * COIN_WEIGHT + nearest;
}

// Everything a physics step reads or writes that differs between attempts.
struct Attempt {
    float ballX, ballY, velX, velY, driveX, driveY, cameraX, cameraY;
    int score, coinsTaken;
    std::bitset<MAX_COINS> coinsTakenBits;
    int parent;    // index in the previous layer
    int keys;      // bit 0 left, 1 right, 2 up, 3 down
    int changes;   // how often the held keys changed on the way here
    float rank;
};

void save(Attempt& a)
{
    a.ballX = game.ballX;
    a.ballY = game.ballY;
    a.velX = game.velX;
    a.velY = game.velY;
    a.driveX = game.driveX;
    a.driveY = game.driveY;
    a.cameraX = game.cameraX;
    a.cameraY = game.cameraY;
    a.score = game.score;
    a.coinsTaken = game.coinsTaken;
    a.coinsTakenBits.reset();
    for (int i = 0; i < game.coinCount; ++i)
        a.coinsTakenBits[i] = game.coins[i].taken != 0;
}

void restore(const Attempt& a)
{
    game.ballX = a.ballX;
    game.ballY = a.ballY;
    game.velX = a.velX;
    game.velY = a.velY;
    game.driveX = a.driveX;
    game.driveY = a.driveY;
    game.cameraX = a.cameraX;
    game.cameraY = a.cameraY;
    game.score = a.score;
    game.coinsTaken = a.coinsTaken;
    for (int i = 0; i < game.coinCount; ++i)
        game.coins[i].taken = a.coinsTakenBits[i];
    game.rollDistance = 0;
}

void holdKeys(int keys)
{
    game.keyLeft = keys & 1;
    game.keyRight = (keys >> 1) & 1;
    game.keyUp = (keys >> 2) & 1;
    game.keyDown = (keys >> 3) & 1;
}

std::string keyText(int keys)
{
    std::string text;
    if (keys & 1) text += 'L';
    if (keys & 2) text += 'R';
    if (keys & 4) text += 'U';
    if (keys & 8) text += 'D';
    return text.empty() ? "-" : text;
}

const float CHANGE_COST = 3;
const int KEY_CHOICES[9] = {0, 1, 2, 4, 8, 1 | 4, 1 | 8, 2 | 4, 2 | 8};

} // namespace

int main(int argc, char** argv)
{
    int every = 100, beam = 3000, seconds = -1;
    bool coins = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--every") == 0 && i + 1 < argc)
            every = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--beam") == 0 && i + 1 < argc)
            beam = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--coins") == 0)
            coins = true;
        else if (argv[i][0] != '-' && !path)
            path = argv[i];
        else
            path = nullptr, i = argc;
    }
    if (!path || every < 10 || every % 10 != 0 || beam < 1) {
        std::fprintf(stderr, "usage: levelsolve [--every MS (a multiple of 10)] [--beam N] [--seconds S] [--coins] FILE\n");
        return 2;
    }

    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "levelsolve: cannot open %s\n", path);
        return 2;
    }
    LevelFile level;
    const char* error = "";
    bool ok = readLevel(file, path, level, &error);
    std::fclose(file);
    if (!ok) {
        std::fprintf(stderr, "levelsolve: %s: %s\n", path, error);
        return 2;
    }
    game = Game();
    tickSource = frozenTicks;
    installLevel(level);
    if (seconds < 0)
        seconds = game.timeLimit;
    if (game.coinCount > MAX_COINS) {
        std::fprintf(stderr, "levelsolve: more than %d coins\n", MAX_COINS);
        return 2;
    }
    buildDistanceFields(coins);
    if (fieldAt(distanceToExit, game.ballX, game.ballY) >= FAR) {
        std::fprintf(stderr, "levelsolve: %s: no exit can be reached over the floor from the start\n", path);
        return 1;
    }

    // Layer by layer; each layer keeps its attempts for the way back.
    std::vector<std::vector<Attempt>> layers(1);
    Attempt first;
    save(first);
    first.parent = -1;
    first.keys = 0;
    first.changes = 0;
    first.rank = rankOfBall();
    layers[0].push_back(first);

    const int stepsPerChoice = every / 10;
    int finishedAt = -1, finishedParent = -1, finishedKeys = 0, finishedCoins = 0;
    for (int layer = 0; finishedAt < 0 && layer * every < seconds * 1000; ++layer) {
        const int startMs = layer * every;
        std::vector<Attempt> next;
        for (size_t a = 0; a < layers[layer].size() && finishedAt < 0; ++a) {
            for (int choice : KEY_CHOICES) {
                restore(layers[layer][a]);
                holdKeys(choice);
                game.nextPhase = PHASE_PLAYING;
                bool fell = false;
                for (int s = 0; s < stepsPerChoice; ++s) {
                    const int ms = startMs + s * 10;
                    game.simClock = ms;
                    stepPhysics(ms + 10);
                    if (game.nextPhase == PHASE_FALLING) {
                        fell = true;
                        break;
                    }
                    if (game.nextPhase == PHASE_FINISHED) {
                        bool allCoins = true;
                        for (int k : wantedCoin)
                            allCoins = allCoins && game.coins[k].taken;
                        if (allCoins && (finishedAt < 0 || ms < finishedAt)) {
                            finishedAt = ms;
                            finishedParent = static_cast<int>(a);
                            finishedKeys = choice;
                            finishedCoins = game.coinsTaken;
                        }
                        fell = true;
                        break;
                    }
                }
                if (fell)
                    continue;
                Attempt attempt;
                save(attempt);
                attempt.parent = static_cast<int>(a);
                attempt.keys = choice;
                attempt.changes = layers[layer][a].changes + (choice != layers[layer][a].keys);
                attempt.rank = rankOfBall();
                if (attempt.rank < FAR) {
                    // Fewer key changes read better and are easier to play.
                    attempt.rank += CHANGE_COST * attempt.changes;
                    next.push_back(attempt);
                }
            }
        }
        if (finishedAt >= 0)
            break;
        std::sort(next.begin(), next.end(), [](const Attempt& x, const Attempt& y) { return x.rank < y.rank; });
        // Keep one attempt per small region of position and velocity, so the
        // beam holds different ways of moving, not copies of one.
        std::unordered_map<long long, int> seen;
        std::vector<Attempt> kept;
        for (const Attempt& attempt : next) {
            long long key = static_cast<long long>(std::floor(attempt.ballX / 4));
            key = key * 4099 + static_cast<long long>(std::floor(attempt.ballY / 4));
            key = key * 131 + static_cast<long long>(std::floor(attempt.velX / 0.5f));
            key = key * 131 + static_cast<long long>(std::floor(attempt.velY / 0.5f));
            if (seen.count(key))
                continue;
            seen[key] = 1;
            kept.push_back(attempt);
            if (static_cast<int>(kept.size()) >= beam)
                break;
        }
        if (kept.empty()) {
            std::fprintf(stderr, "levelsolve: every attempt fell off after %d ms\n", startMs + every);
            return 1;
        }
        if (layer % 10 == 9)
            std::fprintf(stderr, "levelsolve: %d ms, best attempt has %d coins and ranks %.0f\n", startMs + every,
                         kept[0].coinsTaken, kept[0].rank);
        layers.push_back(kept);
    }
    if (finishedAt < 0) {
        std::fprintf(stderr, "levelsolve: no way to the exit found within %d s\n", seconds);
        return 1;
    }

    // The way back: the key choice of every layer up to the finishing one.
    std::vector<int> choices{finishedKeys};
    int index = finishedParent;
    for (int layer = static_cast<int>(layers.size()) - 1; layer > 0; --layer) {
        choices.push_back(layers[layer][index].keys);
        index = layers[layer][index].parent;
    }
    std::reverse(choices.begin(), choices.end());
    std::printf("# %s: reaches the exit %d ms into play (time limit %d s), %d of %d coins\n", path, finishedAt,
                game.timeLimit, finishedCoins, game.coinCount);
    int held = -1;
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] != held) {
            std::printf("%d %s\n", static_cast<int>(i) * every, keyText(choices[i]).c_str());
            held = choices[i];
        }
    return 0;
}
