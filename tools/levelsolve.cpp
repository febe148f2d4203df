// levelsolve: looks for a way to finish a level with the game's own physics
// and prints it as an input script (held keys over time) in the format of
// tests/solutions/README.md. The usage text below tells the options and the
// exit statuses.
//
// A beam search: every MS milliseconds (default 100) each kept attempt tries
// the nine key choices (nothing, four directions, four diagonals), runs the
// real stepPhysics for that long, drops the attempts that fall off, and keeps
// the N (default 3000) that are closest to an exit along the floor. Stops at
// the first attempt that reaches an exit. It gives up when its own time runs
// out, when it has stored as many attempts as its memory bound allows, or
// when the level's time limit of play has passed.
#include <algorithm>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "SDL.h"
#include "game/cells.h"
#include "game/clock.h"
#include "game/game.h"
#include "input_script.h"
#include "level/guardedfile.h"
#include "level/level.h"
#include "level/levelfile.h"
#include "level/playable.h"
#include "level/runfile.h"
#include "sim/physics.h"
#include "sim/steps.h"

namespace {

Uint32 frozenTicks()
{
    return 0;
}

// The distance fields are kept on a grid of squares, SUB to a cell's side:
// 4-pixel squares, or coarser on a board so large that the fields would not
// fit in MAX_SQUARES.
int SUB = 8;
float SUB_SIZE = 32.0f / 8;
const float FAR = 1e30f;
const long long MAX_SQUARES = 40000000; // 160 MB of floats over all fields
// Attempts kept for the way back, about 90 bytes each: 180 MB.
const long long MAX_STATES = 2000000;

// The search's own time limit, and a progress line about once a second.
std::chrono::steady_clock::time_point searchStart;
double limitSeconds = 60;
long long storedStates = 0;
double nextReport = 1;

double secondsSpent()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - searchStart).count();
}

bool outOfTime()
{
    return secondsSpent() >= limitSeconds;
}

// One plain line on standard error when a second has passed since the last.
void progress(const char* what)
{
    const double now = secondsSpent();
    if (now < nextReport)
        return;
    nextReport = now + 1;
    std::fprintf(stderr, "levelsolve: %.0f s, %lld states, %s\n", now, storedStates, what);
}

int gridW = 0, gridH = 0;
std::vector<float> distanceToExit;

int tileAt(int column, int row)
{
    if (column < 0 || row < 0 || column >= game.levelWidth || row >= game.levelHeight)
        return TILE_VOID;
    return game.tiles[row * game.levelWidth + column];
}

bool isWall(const CellKind& kind)
{
    return kind.wall;
}

bool isHole(const CellKind& kind)
{
    return kind.effect == EFFECT_HOLE;
}

// Distance from point (x, y) to the nearest cell of the kinds `matches`
// takes among the cells around it (beyond the board's edge is a hole).
float clearance(float x, float y, bool (*matches)(const CellKind&))
{
    int column = static_cast<int>(x / 32), row = static_cast<int>(y / 32);
    float best = FAR;
    for (int r = row - 1; r <= row + 1; ++r)
        for (int c = column - 1; c <= column + 1; ++c) {
            if (!matches(cellKind(tileAt(c, r))))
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
    cost.assign(static_cast<size_t>(n), FAR);
    for (int gy = 0; gy < gridH && !outOfTime(); ++gy) {
        if (gy % 64 == 0)
            progress(("mapping the board, " + std::to_string(100LL * gy / gridH) + "% done").c_str());
        for (int gx = 0; gx < gridW; ++gx) {
            float x = (gx + 0.5f) * SUB_SIZE, y = (gy + 0.5f) * SUB_SIZE;
            if (!ballCanCross(cellKind(tileAt(gx / SUB, gy / SUB))) || clearance(x, y, isWall) < 11)
                continue;
            float hole = clearance(x, y, isHole);
            cost[gy * gridW + gx] = hole < 16 ? 3.0f : 1.0f;
        }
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
    long long pops = 0;
    while (!open.empty()) {
        if (++pops % 65536 == 0) {
            if (outOfTime())
                break;
            progress("measuring the way along the floor");
        }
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
// The level file, for the places of what it reports.
const char* levelPath = "";
std::vector<unsigned char> levelBytes;
LevelFileView levelFile;
std::vector<std::vector<float>> distanceToCoin;
const int MAX_COINS = 256;
const float COIN_WEIGHT = 100000;

// The finest grid whose fields (the cost, the way to the exit and, with
// --coins, one per coin) fit in MAX_SQUARES; false when not even whole cells
// do.
bool chooseGrid(bool coins)
{
    const long long fields = 2 + (coins ? game.coinCount : 0);
    const long long cells = static_cast<long long>(game.levelWidth) * game.levelHeight;
    for (int sub = 8; sub >= 1; sub /= 2)
        if (fields * cells * sub * sub <= MAX_SQUARES) {
            SUB = sub;
            SUB_SIZE = 32.0f / sub;
            return true;
        }
    return false;
}

void buildDistanceFields(bool coins)
{
    buildStepCost();
    const int n = gridW * gridH;
    std::vector<char> goal(n, 0);
    for (int i = 0; i < n; ++i)
        goal[i] = cellKind(tileAt(i % gridW / SUB, i / gridW / SUB)).effect == EFFECT_EXIT;
    distanceToExit = distanceField(goal);
    if (!coins)
        return;
    for (int k = 0; k < game.coinCount && !outOfTime(); ++k) {
        for (int i = 0; i < n; ++i) {
            float dx = (i % gridW + 0.5f) * SUB_SIZE - game.coins[k].x;
            float dy = (i / gridW + 0.5f) * SUB_SIZE - game.coins[k].y;
            goal[i] = dx * dx + dy * dy < 16 * 16;
        }
        std::vector<float> field = distanceField(goal);
        if (fieldAt(field, game.ballX, game.ballY) >= FAR) {
            const int cell =
                static_cast<int>(game.coins[k].y) / 32 * game.levelWidth + static_cast<int>(game.coins[k].x) / 32;
            const FilePlace place = levelFile.place(levelFile.cells()[cell]);
            std::fprintf(stderr, "levelsolve: %s:%d:%d: this coin cannot be reached from the start; left out\n",
                         levelPath, place.line, place.column);
            continue;
        }
        wantedCoin.push_back(k);
        distanceToCoin.push_back(std::move(field));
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
    int parent;  // index in the previous layer
    int keys;    // bit 0 left, 1 right, 2 up, 3 down
    int changes; // how often the held keys changed on the way here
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

const float CHANGE_COST = 3;
// Play searched when the level's time limit is 0 or less: the memory bound
// holds about this much with the default beam.
const int DEFAULT_PLAY_SECONDS = 60;
const int KEY_CHOICES[9] = {0, 1, 2, 4, 8, 1 | 4, 1 | 8, 2 | 4, 2 | 8};

// Exit statuses, the same as levelcheck's where they mean the same.
const int FOUND = 0;
const int NO_WAY = 1;  // the game cannot read the board, or no exit can be reached
const int BAD_USE = 2; // bad arguments, or a file that cannot be read or written
const int GAVE_UP = 3; // out of time, out of room, or past the level's time limit

const char USAGE[] =
    "usage: levelsolve [--coins] [--beam N] [--every MS] [--seconds N] [--within S] [-o FILE] [--run FILE] LEVEL\n"
    "\n"
    "Looks for held arrow keys that take the ball from the start to the exit\n"
    "within the level's time limit, with the game's own physics, and writes them\n"
    "as an input script (format: man levelsolve).\n"
    "\n"
    "  --coins       take every coin the floor leads to on the way\n"
    "  --beam N      keep the N best attempts at each choice (default 3000)\n"
    "  --every MS    choose the keys every MS ms of play, a multiple of 10 (default 100)\n"
    "  --seconds N   give up after N seconds of searching (default 60)\n"
    "  --within S    search S seconds of play (default: the level's time limit,\n"
    "                or 60 when that is 0 or less)\n"
    "  -o FILE       write the script to FILE, only when a way was found\n"
    "                (default: standard output, unless --run is given)\n"
    "  --run FILE    write the way as a run file too (rollaway --replay FILE\n"
    "                plays it; format: man 5 rollaway-runs)\n"
    "  -h, --help    print this text\n"
    "\n"
    "Progress goes to standard error about once a second.\n"
    "\n"
    "Exit status:\n"
    "  0  a way was found and written\n"
    "  1  no way exists: the game cannot read the board, it has no start cell,\n"
    "     or no exit can be reached over the floor from the start\n"
    "  2  bad arguments, or a file that cannot be read or written\n"
    "  3  gave up: no way found yet within --seconds, the memory bound or the\n"
    "     time limit of play; try a wider --beam, more --seconds, no --coins\n";

// Reads a whole number option; false when it is not one.
bool readNumber(const char* text, long low, long high, long* value)
{
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < low || v > high)
        return false;
    *value = v;
    return true;
}

int usageError(const char* what)
{
    // The first line of the usage, and where the rest is.
    const char* end = std::strchr(USAGE, '\n');
    std::fprintf(stderr, "levelsolve: %s\n%.*s\n(levelsolve --help tells more)\n", what, static_cast<int>(end - USAGE),
                 USAGE);
    return BAD_USE;
}

int giveUp(const char* why)
{
    std::fprintf(stderr, "levelsolve: gave up after %.0f s, %lld states; no way found yet\n", secondsSpent(),
                 storedStates);
    std::fprintf(stderr, "levelsolve: %s\n", why);
    return GAVE_UP;
}

std::string baseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The title as one line: control bytes would break the header comment.
std::string plainTitle(const char* title)
{
    std::string text;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(title); *p; ++p)
        text += *p < 0x20 || *p == 0x7F ? ' ' : static_cast<char>(*p);
    return text;
}

} // namespace

// Plays the way found from the start, with the keys of each choice held for
// its span of steps, and writes what each step read as a run file, titled
// as the game titles the level when it plays the file.
bool writeRun(const char* runPath, const char* path, const std::vector<int>& choices, int every)
{
    const std::string bytes(levelBytes.begin(), levelBytes.end());
    LevelFileView view;
    const char* error = "";
    if (!view.read(levelBytes, baseName(path).c_str(), &error)) {
        std::fprintf(stderr, "levelsolve: %s: %s\n", path, error);
        return false;
    }
    LevelFile level = view.takeLevel();
    // A fresh record for the attempt played again; the search's level is
    // freed first, as the reset alone would leak it.
    delete[] game.tiles;
    delete[] game.wallMask;
    delete[] game.levelName;
    delete[] game.coins;
    game = Game();
    installLevel(level);
    setRecording(true);
    bool finished = false;
    const int stepsPerChoice = every / 10;
    for (size_t i = 0; !finished && i < choices.size() * static_cast<size_t>(stepsPerChoice); ++i) {
        const int keys = choices[i / static_cast<size_t>(stepsPerChoice)];
        game.keyLeft = keys & 1;
        game.keyRight = (keys & 2) != 0;
        game.keyUp = (keys & 4) != 0;
        game.keyDown = (keys & 8) != 0;
        finished = stepOnce();
    }
    setRecording(false);
    if (!finished || recordingOverflowed()) {
        std::fprintf(stderr, "levelsolve: the way found does not reach the exit when played again\n");
        return false;
    }
    RunRecord run;
    run.finished = true;
    run.axes = false;
    run.timeMs = recordedStepCount() * 10;
    run.points = game.score;
    run.coinsTaken = game.coinsTaken;
    run.coinCount = game.coinCount;
    run.title = game.levelName;
    run.level = bytes;
    run.steps.assign(recordedSteps(), recordedSteps() + recordedStepCount());
    const std::string encoded = encodeRun(run);
    std::string why;
    std::FILE* out = openOutputFile(runPath, &why);
    if (!out) {
        std::fprintf(stderr, "levelsolve: cannot write %s: %s\n", runPath, why.c_str());
        return false;
    }
    const bool written = std::fwrite(encoded.data(), 1, encoded.size(), out) == encoded.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "levelsolve: cannot write %s: %s\n", runPath, std::strerror(errno));
        return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    searchStart = std::chrono::steady_clock::now();
    long every = 100, beam = 3000, seconds = 60, within = -1;
    bool coins = false;
    const char* path = nullptr;
    const char* output = nullptr;
    const char* runOutput = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool takesValue = std::strcmp(arg, "--every") == 0 || std::strcmp(arg, "--beam") == 0 ||
            std::strcmp(arg, "--seconds") == 0 || std::strcmp(arg, "--within") == 0 || std::strcmp(arg, "-o") == 0 ||
            std::strcmp(arg, "--run") == 0;
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::fputs(USAGE, stdout);
            return FOUND;
        }
        if (takesValue && i + 1 >= argc)
            return usageError((std::string(arg) + " needs a value").c_str());
        bool ok = true;
        if (std::strcmp(arg, "--every") == 0)
            ok = readNumber(argv[++i], 10, 100000, &every) && every % 10 == 0;
        else if (std::strcmp(arg, "--beam") == 0)
            ok = readNumber(argv[++i], 1, 10000000, &beam);
        else if (std::strcmp(arg, "--seconds") == 0)
            ok = readNumber(argv[++i], 1, 86400 * 365, &seconds);
        else if (std::strcmp(arg, "--within") == 0)
            ok = readNumber(argv[++i], 0, MAX_TIME_LIMIT, &within);
        else if (std::strcmp(arg, "-o") == 0)
            output = argv[++i];
        else if (std::strcmp(arg, "--run") == 0)
            runOutput = argv[++i];
        else if (std::strcmp(arg, "--coins") == 0)
            coins = true;
        else if (arg[0] == '-' && arg[1] != '\0')
            return usageError((std::string("unknown option ") + arg).c_str());
        else if (path)
            return usageError("give one level file");
        else
            path = arg;
        if (!ok)
            return usageError((std::string("bad value for ") + arg + ": " + argv[i]).c_str());
    }
    if (!path)
        return usageError("no level file given");
    limitSeconds = static_cast<double>(seconds);
    // Said now, not after a search of minutes: what it writes cannot go there.
    for (const char* written : {output, runOutput}) {
        const std::string refusal = written ? outputRefusal(written) : "";
        if (!refusal.empty()) {
            std::fprintf(stderr, "levelsolve: cannot write %s: %s\n", written, refusal.c_str());
            return BAD_USE;
        }
    }

    // Opened once: its bytes for the places of what is reported, then the
    // game's reading.
    std::string why;
    bool refused = false;
    std::FILE* file = openLevelFile(path, &why, &refused);
    if (!file && !refused) {
        std::fprintf(stderr, "levelsolve: cannot open %s: %s\n", path, why.c_str());
        return BAD_USE;
    }
    if (!file || !readLevelBytes(file, levelBytes, &why)) {
        std::fprintf(stderr, "levelsolve: %s: %s\n", path, why.c_str());
        if (file)
            std::fclose(file);
        return BAD_USE;
    }
    std::fclose(file);
    // Its bytes read whole, what follows reads them as the game does.
    const char* error = "";
    if (!levelFile.read(levelBytes, path, &error)) {
        std::fprintf(stderr, "levelsolve: %s: %s\n", path, error);
        return NO_WAY;
    }
    // Without a start the ball would be off the board, and every search
    // below would report only what follows from that.
    if (levelFile.startCount() == 0) {
        std::fprintf(stderr, "levelsolve: %s: %s\n", path, NO_START_TEXT);
        return NO_WAY;
    }
    levelPath = path;
    LevelFile level = levelFile.takeLevel();
    game = Game();
    tickSource = frozenTicks;
    installLevel(level);
    int playSeconds = within >= 0 ? static_cast<int>(within) : game.timeLimit;
    if (playSeconds <= 0 && within < 0) {
        // The game plays such a level (it only earns no time bonus).
        playSeconds = DEFAULT_PLAY_SECONDS;
        std::fprintf(stderr,
                     "levelsolve: the time limit is %d s; searching %d s of play instead (--within S for "
                     "another span)\n",
                     game.timeLimit, playSeconds);
    }
    if (game.coinCount > MAX_COINS)
        return giveUp(("the board has " + std::to_string(game.coinCount) + " coins; the search can follow at most " +
                       std::to_string(MAX_COINS))
                          .c_str());
    if (!chooseGrid(coins))
        return giveUp("the board and its coins need more memory than the search may use; try without --coins");
    buildDistanceFields(coins);
    if (outOfTime())
        return giveUp(("its time ran out while mapping the board (--seconds " + std::to_string(seconds) + ")").c_str());
    if (fieldAt(distanceToExit, game.ballX, game.ballY) >= FAR) {
        std::fprintf(stderr, "levelsolve: %s: no exit can be reached over the floor from the start\n", path);
        return NO_WAY;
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
    storedStates = 1;

    const int stepsPerChoice = static_cast<int>(every / 10);
    int finishedAt = -1, finishedParent = -1, finishedKeys = 0, finishedCoins = 0;
    for (int layer = 0; finishedAt < 0 && static_cast<long long>(layer) * every < playSeconds * 1000LL; ++layer) {
        const int startMs = layer * static_cast<int>(every);
        std::vector<Attempt> next;
        for (size_t a = 0; a < layers[layer].size() && finishedAt < 0; ++a) {
            if (a % 256 == 0 && outOfTime())
                return giveUp(("its time ran out (--seconds " + std::to_string(seconds) + "), " +
                               std::to_string(startMs) + " ms into play")
                                  .c_str());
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
        if (kept.empty())
            return giveUp(("every attempt it kept fell off by " + std::to_string(startMs + every) +
                           " ms into play; try a wider --beam")
                              .c_str());
        if (storedStates + static_cast<long long>(kept.size()) > MAX_STATES)
            return giveUp(("it has stored the most attempts it may (" + std::to_string(MAX_STATES) + "), " +
                           std::to_string(startMs + every) + " ms into play")
                              .c_str());
        storedStates += static_cast<long long>(kept.size());
        {
            // The best attempt's way left along the floor, in cells.
            restore(kept[0]);
            const float exitLeft = fieldAt(distanceToExit, game.ballX, game.ballY) / 32;
            int coinsLeft = 0;
            for (int k : wantedCoin)
                coinsLeft += !game.coins[k].taken;
            char what[160];
            if (coins)
                std::snprintf(what, sizeof what, "%d ms into play, best %.1f cells from the exit, %d coin%s left",
                              startMs + static_cast<int>(every), static_cast<double>(exitLeft), coinsLeft,
                              coinsLeft == 1 ? "" : "s");
            else
                std::snprintf(what, sizeof what, "%d ms into play, best %.1f cells from the exit",
                              startMs + static_cast<int>(every), static_cast<double>(exitLeft));
            progress(what);
        }
        layers.push_back(std::move(kept));
    }
    if (finishedAt < 0)
        return giveUp(("no attempt reached the exit within " + std::to_string(playSeconds) +
                       " s of play (the level's time limit, or --within)")
                          .c_str());

    // The way back: the key choice of every layer up to the finishing one.
    std::vector<int> choices{finishedKeys};
    int index = finishedParent;
    for (int layer = static_cast<int>(layers.size()) - 1; layer > 0; --layer) {
        choices.push_back(layers[layer][index].keys);
        index = layers[layer][index].parent;
    }
    std::reverse(choices.begin(), choices.end());

    if (runOutput && !writeRun(runOutput, path, choices, static_cast<int>(every)))
        return BAD_USE;
    if (runOutput && !output) {
        std::fprintf(stderr,
                     "levelsolve: found a way in %.0f s, %lld states: the exit %d ms into play, %d of %d coins\n",
                     secondsSpent(), storedStates, finishedAt, finishedCoins, game.coinCount);
        return FOUND;
    }

    // Only a found way is written, so a failed search leaves no empty script.
    std::FILE* out = output ? openOutputFile(output, &why) : stdout;
    if (!out) {
        std::fprintf(stderr, "levelsolve: cannot write %s: %s\n", output, why.c_str());
        return BAD_USE;
    }
    writeScriptRecord(out, baseName(path).c_str(), plainTitle(game.levelName).c_str(), game.timeLimit, finishedAt,
                      finishedCoins, game.coinCount);
    int held = -1;
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] != held) {
            writeScriptMove(out, static_cast<int>(i) * static_cast<int>(every), choices[i] & 1, choices[i] & 2,
                            choices[i] & 4, choices[i] & 8);
            held = choices[i];
        }
    if (std::fflush(out) != 0 || (output && std::fclose(out) != 0)) {
        std::fprintf(stderr, "levelsolve: cannot write %s: %s\n", output ? output : "the script", std::strerror(errno));
        return BAD_USE;
    }
    std::fprintf(stderr, "levelsolve: found a way in %.0f s, %lld states: the exit %d ms into play, %d of %d coins\n",
                 secondsSpent(), storedStates, finishedAt, finishedCoins, game.coinCount);
    return FOUND;
}
