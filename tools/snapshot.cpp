// snapshot: draws the game's frames without a window and writes them as BMP
// files, for pictures of the game and for tests that need a reference frame.
// It runs the real start-up (loadAssets), the real phase machine
// (advanceFrame) and the real renderer; only the clock is its own, so that a
// frame shows exactly the moment asked for.
//
//   snapshot [--data DIR] frame LEVEL PHASE MS OUT.bmp [--script FILE] [--ghost RUN] [--records FILE]
//   snapshot [--data DIR] replay LEVEL SCRIPT EVERY PREFIX [--hold MS] [--records FILE]
//   snapshot [--data DIR] text X Y COLOUR OUT.bmp TEXT
//   snapshot [--data DIR] title LEVEL
//   snapshot [--data DIR] name LEVEL
//   snapshot [--data DIR] foot TEXT
//
// Run without arguments for the details.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SDL.h"
#include "app/imagefolders.h"
#include "app/pause.h"
#include "app/startup.h"
#include "game/clock.h"
#include "game/game.h"
#include "game/lines.h"
#include "input_script.h"
#include "level/attempt.h"
#include "level/level.h"
#include "level/records.h"
#include "level/runfile.h"
#include "play/phases.h"
#include "render/font.h"
#include "render/frame.h"
#include "sim/ghost.h"

namespace {

const char* const USAGE =
    "usage: snapshot [--data DIR] COMMAND ...\n"
    "\n"
    "Draws the game's frames headless (SDL's dummy video driver) from the images\n"
    "and levels in DIR (default: data) and writes them as 320x240 BMP files. A\n"
    "DIR of levels without the images is drawn with those the game would use.\n"
    "Game time runs in frames of 10 ms, starting at 0 when level LEVEL is loaded.\n"
    "\n"
    "  frame LEVEL PHASE MS OUT.bmp [--script FILE] [--ghost RUN] [--records FILE]\n"
    "      the frame drawn MS milliseconds into PHASE of level LEVEL. PHASE is\n"
    "      get-ready, go, playing, falling or finished. During play the ball is\n"
    "      steered by the input script FILE (tests/solutions format), or not at\n"
    "      all without one; falling and finished are reached only by playing.\n"
    "      With --ghost, the ball of the run file RUN (a run of that level, see\n"
    "      rollaway-runs(5)) is drawn as the game draws the best run's ghost.\n"
    "      With --records, a finish shows the line under its results that the\n"
    "      game shows with the records file FILE (rollaway-records(5)) kept.\n"
    "  replay LEVEL SCRIPT EVERY PREFIX [--hold MS] [--records FILE]\n"
    "      plays level LEVEL from Get ready with the input script SCRIPT and\n"
    "      writes a frame every EVERY ms of game time (a multiple of 10) as\n"
    "      PREFIX0000.bmp, PREFIX0001.bmp, ... It stops MS ms (default 2000)\n"
    "      after the level is finished, when the ball has fallen and the level\n"
    "      starts again, or 60 s of play after the script's last line.\n"
    "  text X Y COLOUR OUT.bmp TEXT\n"
    "      TEXT drawn with the game's font at X,Y on a screen filled with COLOUR\n"
    "      (0xRRGGBB), as the game draws its lines.\n"
    "  title LEVEL\n"
    "      prints the level's first status line, as drawn at 5,5.\n"
    "  name LEVEL\n"
    "      prints the level's title, as the game reads it from the level file.\n"
    "  foot TEXT\n"
    "      prints X Y LINE: LINE is TEXT as the game writes a note at the foot of\n"
    "      the frame (cut with ... when too wide), drawn at X,Y.\n"
    "\n"
    "Exit status: 0 done, 1 failed (message on stderr), 2 bad arguments.\n";

const int FRAME_MS = 10;
// How long play goes on past the script's last line before giving up.
const int PLAY_PAST_SCRIPT_MS = 60000;

int clockNow = 0;
// Where the command was started: paths on the command line are relative to
// it, while the game reads its files from the data folder it changes into.
std::string startDir;

std::string fromStart(const char* path)
{
    return path[0] == '/' ? std::string(path) : startDir + "/" + path;
}

Uint32 snapshotTicks()
{
    return static_cast<Uint32>(clockNow);
}

[[noreturn]] void usage(const char* problem)
{
    std::fprintf(stderr, "snapshot: %s\n\n%s", problem, USAGE);
    std::exit(2);
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "snapshot: %s\n", message.c_str());
    std::exit(1);
}

bool parseInt(const char* text, int base, long low, long high, long* value)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, base);
    if (end == text || *end != '\0' || errno != 0 || v < low || v > high)
        return false;
    *value = v;
    return true;
}

int intArgument(const char* text, const char* what, long low, long high)
{
    long value = 0;
    if (!parseInt(text, 10, low, high, &value))
        usage((std::string("bad ") + what + ": " + text).c_str());
    return static_cast<int>(value);
}

const char* const PHASE_NAMES[] = {nullptr, "get-ready", "go", "playing", "falling", "finished"};

Phase phaseArgument(const char* text)
{
    for (int p = PHASE_GET_READY; p <= PHASE_FINISHED; ++p)
        if (std::strcmp(text, PHASE_NAMES[p]) == 0)
            return static_cast<Phase>(p);
    usage((std::string("unknown phase: ") + text).c_str());
}

std::vector<SolutionMove> readScript(const char* path)
{
    std::vector<SolutionMove> moves;
    std::string error;
    if (!readSolution(fromStart(path).c_str(), moves, &error))
        fail(error);
    return moves;
}

int scriptEnd(const std::vector<SolutionMove>& moves)
{
    return moves.empty() ? 0 : moves.back().ms;
}

// Starts SDL headless and loads the images like the game does. The game's own
// failures (missing images, unusable level 0) end the process with their
// usual message.
void startGame(const char* dataDir)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        fail(std::string("cannot read the current folder: ") + std::strerror(errno));
    startDir = cwd;
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (chdir(dataDir) != 0)
        fail(std::string("cannot enter ") + dataDir + ": " + std::strerror(errno));
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        fail(std::string("Unable to init SDL: ") + SDL_GetError());
    game.screen = SDL_SetVideoMode(FRAME_W, FRAME_H, 32, 0);
    if (!game.screen)
        fail(std::string("Unable to set up video: ") + SDL_GetError());
    tickSource = snapshotTicks;
    // A folder of levels alone is drawn with the images the game would
    // take for it.
    const std::string images = holdsImages(".") ? "" : toolImagesFolder();
    if (!images.empty() && chdir(images.c_str()) != 0)
        fail("cannot enter " + images + ": " + std::strerror(errno));
    loadAssets();
    if (!images.empty() && chdir(fromStart(dataDir).c_str()) != 0)
        fail(std::string("cannot enter ") + dataDir + ": " + std::strerror(errno));
}

// The game falls back to level 0 when a level file is missing; a picture of
// the wrong level would mislead, so a missing file is an error here.
void chooseLevel(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "level%d.txt", number);
    std::string why;
    bool refused = false;
    std::FILE* file = openLevelFile(name, &why, &refused);
    if (!file && !refused)
        fail(std::string("cannot open ") + name + ": " + why);
    if (!file)
        fail(std::string(name) + ": cannot read the file: " + why);
    std::fclose(file);
    game.levelNumber = number;
}

// With --records: the records kept, and the attempts heard as the game
// hears them.
Records records;
AttemptWatch attempts;

// A finish sets the results' line as the game's platforms do.
void hearRecords(const GameEvent& event, void*)
{
    if (hearAttempt(attempts, event) != ATTEMPT_FINISHED)
        return;
    setResultsNote("");
    if (!attempts.attempt.key.empty())
        setResultsNote(countFinish(records, finishOfAttempt(attempts, 0)).c_str());
}

void useRecords(const char* path)
{
    // Read as the game reads its records.
    std::string text, why, problem;
    switch (readGuardedFile(fromStart(path).c_str(), RECORDS_FILE_LIMIT, text, &why, true)) {
    case GUARDED_READ: break;
    case GUARDED_MISSING: fail(std::string("cannot open ") + path + ": " + why);
    case GUARDED_LONGER: fail(std::string("cannot use ") + path + " as records: " + why);
    case GUARDED_FAILED: fail(std::string("cannot use ") + path + " as records: it cannot be read: " + why);
    }
    if (!readRecords(text, records, problem))
        fail(std::string("cannot use ") + path + " as records: " + problem);
    listenToGameEvents(hearRecords, nullptr);
}

// One main-loop pass at the current time, with the script's keys held while
// the level is being played (none before play begins), then time moves on.
void runFrame(const std::vector<SolutionMove>* moves)
{
    if (game.phase == PHASE_PLAYING && moves)
        holdSolutionKeys(*moves, game.simClock - game.levelStartTime);
    else
        holdSolutionKeys({}, 0);
    advanceFrame();
}

void saveScreen(const std::string& name)
{
    const std::string path = fromStart(name.c_str());
    if (SDL_SaveBMP(game.screen, path.c_str()) != 0)
        fail("cannot write " + path + ": " + SDL_GetError());
}

RunRecord ghostRun;

// The ghost of the level just loaded, when the run is of that level.
void placeGhost()
{
    if (loadedLevelBytes() == ghostRun.level)
        setGhostRun(ghostRun.steps.data(), static_cast<int>(ghostRun.steps.size()));
    else
        setGhostRun(nullptr, 0);
}

void useGhost(const char* path)
{
    std::string why;
    if (!readRunFile(fromStart(path), ghostRun, &why))
        fail(std::string("cannot use ") + path + " as a ghost: " + why);
    levelLoaded = placeGhost;
}

int frameCommand(int level, Phase target, int at, const char* out, const char* scriptPath)
{
    std::vector<SolutionMove> moves;
    if (scriptPath)
        moves = readScript(scriptPath);
    chooseLevel(level);
    bool entered = false;
    int reached = 0;
    for (;;) {
        runFrame(scriptPath ? &moves : nullptr);
        if (game.phase == target) {
            entered = true;
            reached = clockNow - game.phaseStartTime;
            if (clockNow - game.phaseStartTime == at) {
                saveScreen(out);
                return 0;
            }
        } else if (entered) {
            fail(std::string("level leaves ") + PHASE_NAMES[target] + " after " + std::to_string(reached) +
                 " ms, before " + std::to_string(at) + " ms");
        } else if (game.phase == PHASE_FALLING || game.phase == PHASE_FINISHED ||
                   (game.phase == PHASE_PLAYING &&
                    clockNow - game.levelStartTime > scriptEnd(moves) + PLAY_PAST_SCRIPT_MS)) {
            // Falling and finished end the attempt: the phase asked for did
            // not come in it.
            fail(std::string("the level never reaches ") + PHASE_NAMES[target] +
                 (scriptPath ? " with this script" : " without a script"));
        }
        int next = clockNow + FRAME_MS;
        if (game.phase == target && next - game.phaseStartTime > at)
            next = game.phaseStartTime + at;
        clockNow = next;
    }
}

int replayCommand(int level, const char* scriptPath, int every, const std::string& prefix, int hold)
{
    const std::vector<SolutionMove> moves = readScript(scriptPath);
    chooseLevel(level);
    int written = 0;
    bool fell = false;
    for (;;) {
        runFrame(&moves);
        if (clockNow % every == 0) {
            char number[16];
            std::snprintf(number, sizeof number, "%04d", written++);
            saveScreen(prefix + number + ".bmp");
        }
        if (game.phase == PHASE_FALLING)
            fell = true;
        if (fell && game.phase == PHASE_GET_READY)
            break;
        if (game.phase == PHASE_FINISHED && clockNow - game.phaseStartTime >= hold)
            break;
        if (game.phase == PHASE_PLAYING && clockNow - game.levelStartTime > scriptEnd(moves) + PLAY_PAST_SCRIPT_MS)
            break;
        clockNow += FRAME_MS;
    }
    std::printf("%d frames\n", written);
    return 0;
}

int textCommand(int x, int y, Uint32 colour, const char* out, const char* text)
{
    SDL_FillRect(game.screen, nullptr, colour);
    const bool lock = SDL_MUSTLOCK(game.screen);
    if (lock && SDL_LockSurface(game.screen) < 0)
        fail(std::string("cannot lock the screen: ") + SDL_GetError());
    drawText(x, y, text);
    if (lock)
        SDL_UnlockSurface(game.screen);
    saveScreen(out);
    return 0;
}

// The status line (`title`) or the title alone (`name`) of a level.
int titleCommand(int level, bool line)
{
    chooseLevel(level);
    advanceFrame();
    if (line) {
        char text[LINE_BYTES];
        formatTitleLine(text, sizeof text, game.levelName, game.timeLimit);
        std::printf("%s\n", text);
    } else {
        std::printf("%s\n", game.levelName);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> args(argv + 1, argv + argc);
    const char* dataDir = "data";
    if (args.size() >= 2 && std::strcmp(args[0], "--data") == 0) {
        dataDir = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        usage("no command");
    const std::string command = args[0];
    args.erase(args.begin());

    // Options after the command's own arguments.
    const char* scriptPath = nullptr;
    const char* ghostPath = nullptr;
    const char* recordsPath = nullptr;
    int hold = 2000;
    while (args.size() >= 2 && args[args.size() - 2][0] == '-' && args[args.size() - 2][1] == '-') {
        const std::string option = args[args.size() - 2];
        const char* value = args.back();
        if (option == "--script" && command == "frame")
            scriptPath = value;
        else if (option == "--ghost" && command == "frame")
            ghostPath = value;
        else if (option == "--records" && (command == "frame" || command == "replay"))
            recordsPath = value;
        else if (option == "--hold" && command == "replay")
            hold = intArgument(value, "hold time", 0, INT_MAX / 2);
        else
            usage(("unknown option for " + command + ": " + option).c_str());
        args.resize(args.size() - 2);
    }

    if (command == "frame" && args.size() == 4) {
        const int level = intArgument(args[0], "level number", 0, INT_MAX);
        const Phase phase = phaseArgument(args[1]);
        const int at = intArgument(args[2], "time", 0, INT_MAX / 2);
        startGame(dataDir);
        if (ghostPath)
            useGhost(ghostPath);
        if (recordsPath)
            useRecords(recordsPath);
        return frameCommand(level, phase, at, args[3], scriptPath);
    }
    if (command == "replay" && args.size() == 4) {
        const int level = intArgument(args[0], "level number", 0, INT_MAX);
        const int every = intArgument(args[2], "frame interval", FRAME_MS, INT_MAX / 2);
        if (every % FRAME_MS != 0)
            usage("the frame interval must be a multiple of 10 ms");
        startGame(dataDir);
        if (recordsPath)
            useRecords(recordsPath);
        return replayCommand(level, args[1], every, args[3], hold);
    }
    if (command == "text" && args.size() == 5) {
        const int x = intArgument(args[0], "x", -1000, 1000);
        const int y = intArgument(args[1], "y", -1000, 1000);
        long colour = 0;
        if (!parseInt(args[2], 0, 0, 0xFFFFFF, &colour))
            usage((std::string("bad colour: ") + args[2]).c_str());
        startGame(dataDir);
        return textCommand(x, y, static_cast<Uint32>(colour), args[3], args[4]);
    }
    if (command == "foot" && args.size() == 1) {
        startGame(dataDir);
        int x = 0;
        const std::string line = fitFootLine(args[0], args[0], &x);
        std::printf("%d %d %s\n", x, FOOT_Y, line.c_str());
        return 0;
    }
    if ((command == "title" || command == "name") && args.size() == 1) {
        const int level = intArgument(args[0], "level number", 0, INT_MAX);
        startGame(dataDir);
        return titleCommand(level, command == "title");
    }
    usage(("bad arguments for " + command).c_str());
}
