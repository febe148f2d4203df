/*
 * Moves runs between disk and the game. prepareRuns settles first what will be played and where
 * attempts are written; startRuns then either feeds the loaded run's level and steps to the game,
 * or turns recording on and listens for finishes. From there the game calls back: each level load
 * goes through lookUpGhost, each finish it tells of through hearFinish to keepAttempt. Both share
 * a one-level cache of the best run, keyed by the hash of the level's bytes. During a replay,
 * afterRunsPass watches for the end and compares the outcome with the run's header.
 */
#include "desktop_runs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "../game/clock.h"
#include "../game/events.h"
#include "../game/game.h"
#include "../level/level.h"
#include "../level/runfile.h"
#include "../level/sha256.h"
#include "../level/terminaltext.h"
#include "../sim/ghost.h"
#include "../sim/steps.h"
#include "desktop_options.h"
#include "desktop_savefile.h"
#include "startup.h"

namespace {

// The run being played back, when the game plays one.
bool replaying = false;
RunRecord replay;
// Lives at file scope because untitledLevelName points into its characters while the replay plays.
std::string replayTitle;
std::string saveFolder;

// The best run of the level last loaded, as read or kept.
std::string keptHash;
// False with keptHash set means the level was looked up and has no usable run, so the miss is
// remembered too.
bool keptHave = false;
RunRecord kept;

int savedCount = 0;
// A replay that did not end as its run says: the game ends with status 1.
bool replayFailed = false;

std::string fromFolder(const std::string& folder, const std::string& path)
{
    // An absolute path stands as it is; "a/b.run" with the folder "/tmp" becomes "/tmp/a/b.run".
    return path.empty() || path[0] == '/' ? path : folder + "/" + path;
}

// Never returns, so the switch in prepareRuns needs no break after it, and code below a call can
// rely on the check having passed.
[[noreturn]] void refuse(const std::string& message)
{
    std::fprintf(stderr, "rollaway: %s\n", message.c_str());
    std::exit(1);
}

std::string stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local;
    char text[32] = "unknown";
    if (localtime_r(&now, &local))
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// A kept run that cannot be read is moved out of the way, not lost.
void setAside(const std::string& path, const std::string& why)
{
    // The ending goes after ".run", so the file is no longer found as the kept run, nor matched by
    // the "*.run.new-*" clean-up.
    const std::string aside = path + ".bad-" + stamp();
    if (std::rename(path.c_str(), aside.c_str()) == 0)
        std::fprintf(stderr, "rollaway: the kept run %s is damaged (%s); set aside as %s\n", path.c_str(), why.c_str(),
                     aside.c_str());
    else
        std::fprintf(stderr, "rollaway: the kept run %s is damaged (%s) and cannot be set aside: %s\n", path.c_str(),
                     why.c_str(), std::strerror(errno));
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Reads the kept run at path; a missing one is none, a damaged one is set
// aside. The run must be of these level bytes.
bool readKept(const std::string& path, const std::string& levelBytes, RunRecord& run)
{
    if (!fileExists(path))
        return false;
    std::string why;
    if (!readRunFile(path, run, &why)) {
        setAside(path, why);
        return false;
    }
    // The file's name comes from a hash of the level, but the whole level stored inside is
    // compared, so a renamed or copied file is not taken for this level's run.
    if (run.level != levelBytes || !run.finished) {
        setAside(path, run.finished ? "it is of another level" : "it is not a finished run");
        return false;
    }
    return true;
}

// The ghost of the level just loaded: its kept run, read once per level.
void lookUpGhost()
{
    if (replaying) {
        // Each replay starts from nothing, as the attempt did.
        game.score = 0;
        return;
    }
    const std::string& bytes = loadedLevelBytes();
    const std::string hash = sha256Hex(bytes.data(), bytes.size());
    // Loading the same level again skips the disk, whether or not a run was found the first time.
    if (hash != keptHash) {
        keptHash = hash;
        const std::string path = keptRunPath(bytes);
        keptHave = !path.empty() && readKept(path, bytes, kept);
    }
    if (keptHave)
        setGhostRun(kept.steps.data(), static_cast<int>(kept.steps.size()));
    else
        setGhostRun(nullptr, 0);
}

bool save(const std::string& path, const RunRecord& run)
{
    std::string error;
    if (saveFileAtomically(path, encodeRun(run), error))
        return true;
    // The one warning is shared with the game's other saves, so a later failure here may pass
    // without a word.
    if (firstSaveWarning())
        std::fprintf(stderr, "rollaway: cannot keep the run: %s; playing on without keeping runs\n", error.c_str());
    return false;
}

void keepAttempt()
{
    RunRecord run;
    // A fall ends here: neither the --save-runs folder nor the kept best receives it.
    if (!runOfAttempt(run) || !run.finished)
        return;
    if (!saveFolder.empty()) {
        char name[96];
        // The count keeps names apart when two finishes fall within one second: they end in -1 and
        // -2.
        std::snprintf(name, sizeof name, "/level%d-%s-%d.run", game.levelNumber, stamp().c_str(), ++savedCount);
        save(saveFolder + name, run);
    }
    if (!desktopOptions.keepRecords)
        return;
    const std::string path = keptRunPath(run.level);
    if (path.empty())
        return;
    // Asked of the file rather than the cached run, so a faster run another game saved since the
    // level loaded still counts.
    const int best = runFileTime(path);
    if (best < 0 && fileExists(path)) {
        RunRecord damaged;
        std::string why;
        if (!readRunFile(path, damaged, &why))
            setAside(path, why);
    }
    // A tie keeps the older run: against a best of 41200 ms, 41200 is dropped and 41190 is saved.
    if (best >= 0 && best <= run.timeMs)
        return;
    // The cache changes only once the file is in place. The next load of this level then finds its
    // hash matching and races the new run without reading it back.
    if (save(path, run)) {
        keptHash = sha256Hex(run.level.data(), run.level.size());
        kept = run;
        keptHave = true;
    }
}

// A finish the game tells of is kept, once, as it happened.
void hearFinish(const GameEvent& event, void*)
{
    if (event.kind == EVENT_FINISHED)
        keepAttempt();
}

// The outcome the replay reached, told as the run's header tells it.
void reportReplay()
{
    const bool finished = game.phase == PHASE_FINISHED;
    // Subtracted unsigned so that a clock that wrapped still gives the right span: from 4294967290
    // to 4 is 10 ms.
    const int time = static_cast<int>(static_cast<Uint32>(game.simClock) - static_cast<Uint32>(game.levelStartTime));
    // Hundredths are cut, not rounded: 83456 ms prints as 83.45 s.
    std::printf("Replayed '%s': %s after %d.%02d s, %d points, %d of %d coins\n", terminalText(replayTitle).c_str(),
                finished ? "finished" : "fell", time / 1000, time % 1000 / 10, game.score, game.coinsTaken,
                game.coinCount);
    std::fflush(stdout);
    // Compared to the millisecond, so a difference the printed hundredths hide still fails the
    // replay.
    if (finished != replay.finished || time != replay.timeMs || game.score != replay.points ||
        game.coinsTaken != replay.coinsTaken) {
        std::fprintf(stderr, "rollaway: the replay ended otherwise than the run says (%s after %d ms, %d points)\n",
                     replay.finished ? "finished" : "fell", replay.timeMs, replay.points);
        replayFailed = true;
    }
}

} // namespace

std::string keptRunPath(const std::string& levelBytes)
{
    if (!desktopOptions.keepRecords)
        return "";
    const std::string data = desktopDataFolder();
    if (data.empty())
        return "";
    const std::string folder = data + "/runs";
    // From the second call on the folder is normally there already, so EEXIST counts as success.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "";
    return folder + "/" + sha256Hex(levelBytes.data(), levelBytes.size()) + ".run";
}

void removeAbandonedRunFiles()
{
    if (!desktopOptions.keepRecords)
        return;
    const std::string data = desktopDataFolder();
    if (!data.empty())
        removeAbandonedFiles(data + "/runs/*.run.new-*");
}

void prepareRuns(const std::string& startFolder, const std::string& levelFolder)
{
    const DesktopOptions& options = desktopOptions;
    if (!options.saveRunsDir.empty()) {
        saveFolder = fromFolder(startFolder, options.saveRunsDir);
        // Checked before play, so a mistyped folder ends the game now rather than losing a finish
        // later.
        struct stat info;
        if (stat(saveFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            refuse("cannot write runs into '" + options.saveRunsDir + "': no such folder");
    }
    std::string why;
    // With both options given, --replay wins and --watch is not looked at.
    if (!options.replayFile.empty()) {
        const std::string path = fromFolder(startFolder, options.replayFile);
        if (!readRunFile(path, replay, &why))
            refuse("cannot replay '" + options.replayFile + "': " + why);
    } else if (options.watchLevel >= 0) {
        if (!options.keepRecords)
            refuse("--watch plays a kept run, and --no-records keeps none");
        char name[32];
        std::snprintf(name, sizeof name, "level%d.txt", options.watchLevel);
        const std::string levelPath = (levelFolder.empty() ? std::string(".") : levelFolder) + "/" + name;
        // Read as the game reads the level when it plays it.
        std::string bytes;
        switch (readGuardedFile(levelPath.c_str(), LEVEL_FILE_LIMIT, bytes, &why)) {
        case GUARDED_READ: break;
        case GUARDED_MISSING: refuse(std::string("no ") + name + " to watch: " + why);
        default: refuse(std::string("cannot read ") + name + " to watch: " + why);
        }
        // The kept run is found by the level file's present bytes, so a level edited since its
        // finish has none. A damaged run is set aside here and then refused as if none were kept.
        const std::string path = keptRunPath(bytes);
        if (path.empty() || !readKept(path, bytes, replay))
            refuse(std::string("no run of ") + name + " is kept yet: finish the level once to keep one");
    } else {
        return;
    }
    const std::string problem = runLevelProblem(replay);
    if (!problem.empty())
        refuse("cannot replay the run: " + problem);
    // Set only after every check has passed; the other functions branch on it.
    replaying = true;
}

void startRuns()
{
    levelLoaded = lookUpGhost;
    showGhost(desktopOptions.ghost);
    // This branch returns before recording and listening begin, so playing a run back never saves
    // it again as a new attempt.
    if (replaying) {
        // Played as the attempt was: its level's bytes, titled as it was.
        replayTitle = replay.title;
        untitledLevelName = replayTitle.c_str();
        playLevelBytes(&replay.level);
        playSteps(replay.steps.data(), static_cast<int>(replay.steps.size()));
        return;
    }
    if (desktopOptions.keepRecords || !saveFolder.empty()) {
        setRecording(true);
        listenToGameEvents(hearFinish, nullptr);
    }
}

bool afterRunsPass()
{
    if (!replaying)
        return true;
    const int inPhase = timeInPhase(readTicks());
    // Leave once the results have shown, before "Hit Start"; after a fall,
    // as the level would start again.
    const bool over = (game.phase == PHASE_FINISHED && inPhase > 2400) ||
        (game.phase == PHASE_FALLING && game.nextPhase == PHASE_GET_READY);
    // The steps ran out with the ball still in play and no phase change pending. Without this
    // check the replay would wait for an ending its inputs can no longer bring.
    const bool cut = game.phase == PHASE_PLAYING && game.nextPhase == PHASE_PLAYING && playedStepsEnded();
    if (cut) {
        std::fprintf(stderr, "rollaway: the run ends before its attempt does\n");
        replayFailed = true;
        return false;
    }
    // The pass that reports also returns false, so the outcome is told once, provided the caller
    // stops there.
    if (over)
        reportReplay();
    return !over;
}

int runsExitStatus()
{
    return replayFailed ? 1 : 0;
}

bool takeRunEvent(const SDL_Event& event)
{
    return takeRunControl(event, replaying);
}
