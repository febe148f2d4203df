// Runs in the page: every attempt is recorded; a finished one can be shared
// as a link ("#run=" + base64url of the raw-deflated run file) and kept as
// the level's best in the browser's storage, which the page hands back at
// start for the ghost. A run from a link plays back on its own level and
// then offers the level to play. The page hands over bytes only; the run
// reader checks them all, the level's hash included.
#include <emscripten.h>

#include <string>
#include <vector>

#include "../game/clock.h"
#include "../game/events.h"
#include "../game/game.h"
#include "../level/level.h"
#include "../level/runfile.h"
#include "../level/sha256.h"
#include "../play/phases.h"
#include "../sim/ghost.h"
#include "../sim/steps.h"
#include "browser_runs.h"
#include "startup.h"

namespace {

// A link's level is no larger than a #level= link's.
const size_t LINK_LEVEL_LIMIT = 64 * 1024;

bool replaying = false;
RunRecord replay;
std::string replayTitle;
std::string problem;
std::string runBytes;
std::string levelHash;
// The run of the finish last heard, until a level is loaded again.
std::string finishedBytes;
bool finishedIsBest = false;

// The best run of each level the page keeps, with its level's hash: a few
// levels, looked through in order (no map: the page is held to a size).
struct Best {
    std::string hash;
    RunRecord run;
};
std::vector<Best> best;

RunRecord* bestOf(const std::string& hash)
{
    for (Best& b : best)
        if (b.hash == hash)
            return &b.run;
    return nullptr;
}

// Keeps run as the level's best unless a faster one is kept; true when it is.
bool offerBest(const std::string& hash, const RunRecord& run)
{
    RunRecord* kept = bestOf(hash);
    if (kept && kept->timeMs <= run.timeMs)
        return false;
    if (kept)
        *kept = run;
    else
        best.push_back(Best{hash, run});
    return true;
}

void levelInPlay()
{
    const std::string& bytes = loadedLevelBytes();
    levelHash = sha256Hex(bytes.data(), bytes.size());
    if (replaying) {
        game.score = 0;
        setGhostRun(nullptr, 0);
        return;
    }
    const RunRecord* kept = bestOf(levelHash);
    if (kept)
        setGhostRun(kept->steps.data(), static_cast<int>(kept->steps.size()));
    else
        setGhostRun(nullptr, 0);
}

// clang-format off
EM_JS(void, tellPageRun, (int shareable), {
    if (Module.runFinished)
        Module.runFinished(shareable);
});
// clang-format on

// The finish the game tells of: its run kept when it is the level's best,
// and the page told it may share it; a level loaded takes that back.
void hearRuns(const GameEvent& event, void*)
{
    if (event.kind == EVENT_LEVEL_LOADED && !finishedBytes.empty()) {
        finishedBytes.clear();
        finishedIsBest = false;
        tellPageRun(0);
    }
    RunRecord run;
    if (event.kind != EVENT_FINISHED || replaying || !runOfAttempt(run) || !run.finished)
        return;
    finishedBytes = encodeRun(run);
    finishedIsBest = offerBest(sha256Hex(run.level.data(), run.level.size()), run);
    tellPageRun(1);
}

void endReplay()
{
    replaying = false;
    playSteps(nullptr, 0);
    playLevelBytes(nullptr);
    untitledLevelName = nullptr;
}

} // namespace

void startBrowserRuns()
{
    levelLoaded = levelInPlay;
    setRecording(true);
    listenToGameEvents(hearRuns, nullptr);
}

bool takeBrowserRunEvent(const SDL_Event& event)
{
    return takeRunControl(event, replaying);
}

extern "C" {

// Plays the run file in bytes back from its Get ready: 1 when it plays, 0
// when it cannot (rollawayRunProblem says why; the game goes on as it was).
EMSCRIPTEN_KEEPALIVE int rollawayPlayRun(const unsigned char* bytes, int size)
{
    RunRecord run;
    if (size < 0 || !decodeRun(bytes, static_cast<size_t>(size), run, &problem))
        return 0;
    if (run.level.size() > LINK_LEVEL_LIMIT) {
        problem = "its level is more than 64 KB, more than a link may hold";
        return 0;
    }
    problem = runLevelProblem(run);
    if (!problem.empty())
        return 0;
    replay = run;
    replaying = true;
    replayTitle = replay.title;
    untitledLevelName = replayTitle.c_str();
    playLevelBytes(&replay.level);
    playSteps(replay.steps.data(), static_cast<int>(replay.steps.size()));
    game.levelNumber = 0;
    startPhases();
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* rollawayRunProblem()
{
    return problem.c_str();
}

// 0: no replay; 1: a replay plays; 2: it has shown how it ended (the results
// for two seconds, or the fall).
EMSCRIPTEN_KEEPALIVE int rollawayReplayState()
{
    if (!replaying)
        return 0;
    const int inPhase = timeInPhase(readTicks());
    if ((game.phase == PHASE_FINISHED && inPhase > 2400) || (game.phase == PHASE_FALLING && inPhase > 900) ||
        (game.phase == PHASE_PLAYING && game.nextPhase == PHASE_PLAYING && playedStepsEnded()))
        return 2;
    return 1;
}

// Ends the replay and copies the run's level for the page to play as its own
// (rollawayRunBytes points at it); its size, or -1 without a replay. The
// points shown were the run's: the player's own attempt starts from none.
EMSCRIPTEN_KEEPALIVE int rollawayStopReplay()
{
    if (!replaying)
        return -1;
    runBytes = replay.level;
    endReplay();
    game.score = 0;
    return static_cast<int>(runBytes.size());
}

// The run of the attempt just finished, as a run file (rollawayRunBytes);
// its size, or -1 when there is none. rollawayFinishedIsBest tells whether
// it beat the best kept for its level, which it became.
EMSCRIPTEN_KEEPALIVE int rollawayFinishedRun()
{
    if (finishedBytes.empty())
        return -1;
    runBytes = finishedBytes;
    return static_cast<int>(runBytes.size());
}

EMSCRIPTEN_KEEPALIVE int rollawayFinishedIsBest()
{
    return finishedIsBest ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const unsigned char* rollawayRunBytes()
{
    return reinterpret_cast<const unsigned char*>(runBytes.data());
}

// A best run the page kept under this level hash: 1 when it is a finished
// run of that level that reads.
EMSCRIPTEN_KEEPALIVE int rollawayKeepRun(const unsigned char* bytes, int size, const char* hash)
{
    RunRecord run;
    if (size < 0 || !hash || !decodeRun(bytes, static_cast<size_t>(size), run, nullptr) || !run.finished)
        return 0;
    // Kept under another level's name, it is not that level's best.
    const std::string own = sha256Hex(run.level.data(), run.level.size());
    if (own != hash)
        return 0;
    offerBest(own, run);
    return 1;
}

// The hash of the level file in play, which names its kept best run.
EMSCRIPTEN_KEEPALIVE const char* rollawayLevelHash()
{
    return levelHash.c_str();
}

EMSCRIPTEN_KEEPALIVE int rollawaySetGhost(int on)
{
    showGhost(on != 0);
    return ghostShown() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int rollawayGhostShown()
{
    return ghostShown() ? 1 : 0;
}

} // extern "C"
