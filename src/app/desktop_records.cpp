#include "desktop_records.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../game/events.h"
#include "../game/game.h"
#include "../level/attempt.h"
#include "../level/level.h"
#include "../level/records.h"
#include "../level/sha256.h"
#include "../level/terminaltext.h"
#include "../render/frame.h"
#include "desktop_savefile.h"

namespace {

bool recordsOn = false;
bool countShipped = false;
std::string folder;

// The lock and the signal are never destroyed either: a forked process
// exits with the parent's waiting thread recorded in them.
std::mutex& guard = *new std::mutex; // over everything below it
Records records;                     // as last read or saved, with this game's finishes
std::vector<Finish> unsaved;         // this game's finishes not yet in the file
std::vector<Finish> retry;           // finishes a failed save kept, tried with the next
std::condition_variable& wake = *new std::condition_variable;
bool stopping = false;
bool lockSaid = false; // another game's lock kept this one out, and it was said
// Never destroyed: a process forked from the game (a test's child) holds no
// thread to join, and a joinable thread must not be destroyed.
std::thread* saver = nullptr;
pid_t saverProcess = 0;

// The attempt under way, watched as every platform watches it.
AttemptWatch attempts;

std::string recordsPath()
{
    return folder + "/records";
}

// The file's bytes, at most MAX_RECORDS_BYTES of them, read as every file
// the game did not write is read; false when it cannot be read (missing is
// true, empty). longer: it holds more than that (why says how much), and
// text holds its first MAX_RECORDS_BYTES.
bool readWhole(const std::string& path, std::string& text, bool& missing, bool& longer, std::string& why)
{
    missing = false;
    longer = false;
    switch (readGuardedFile(path.c_str(), RECORDS_FILE_LIMIT, text, &why, true)) {
    case GUARDED_READ: return true;
    case GUARDED_MISSING: missing = true; return true;
    case GUARDED_LONGER: longer = true; return true;
    case GUARDED_FAILED: break;
    }
    return false;
}

std::string today()
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc;
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &utc);
    return stamp;
}

// Reads the file into into; a damaged or unreadable one is moved aside with
// one line on standard error, and what was good in it is kept. True when the
// good records should be written back (the file was set aside).
bool readOrSetAside(Records& into)
{
    std::string text, why;
    bool missing = false, longer = false;
    const std::string path = recordsPath();
    const bool read = readWhole(path, text, missing, longer, why);
    if (read && missing) {
        into = Records();
        return false;
    }
    std::string problem;
    if (read && readRecords(text, into, problem) && !longer)
        return false;
    // Too large: its good lines up to the limit are kept.
    if (longer)
        problem = why;
    if (!read) {
        into = Records();
        problem = "it cannot be read: " + why;
    }
    std::string aside = path + ".bad-" + today();
    for (int n = 2; access(aside.c_str(), F_OK) == 0 && n < 100; ++n)
        aside = path + ".bad-" + today() + "-" + std::to_string(n);
    if (std::rename(path.c_str(), aside.c_str()) == 0)
        std::fprintf(stderr,
                     "rollaway: the records file %s is damaged (%s); it is set aside as %s, %zu good records kept\n",
                     path.c_str(), problem.c_str(), aside.c_str(), into.levels.size());
    else
        std::fprintf(
            stderr,
            "rollaway: the records file %s is damaged (%s) and cannot be set aside: %s; %zu good records kept\n",
            path.c_str(), problem.c_str(), std::strerror(errno), into.levels.size());
    return true;
}

// Once a game, whether at start or at a save: another game holds the lock.
void sayLockedOnce()
{
    if (lockSaid)
        return;
    lockSaid = true;
    std::fprintf(stderr,
                 "rollaway: the records are locked by another game (%s/records.lock, held for %d s); playing on, "
                 "this game's finishes are saved once it lets go\n",
                 folder.c_str(), LOCK_WAIT_MS / 1000);
}

// The finishes a game could not save before it left, another game holding
// the lock all the while: files of records beside the records file, counted
// in by the next game that has the lock.
std::string pendingPattern()
{
    return recordsPath() + ".pending-*";
}

void keepPending(const std::vector<Finish>& finishes)
{
    Records pending;
    for (const Finish& finish : finishes)
        addFinish(pending, finish);
    const std::string path = recordsPath() + ".pending-" + today() + "-" + std::to_string(getpid());
    std::string error;
    if (saveFileAtomically(path, writeRecords(pending), error))
        std::fprintf(stderr,
                     "rollaway: the records are still locked by another game; this game's %zu finishes wait in %s "
                     "for the next game that saves\n",
                     finishes.size(), path.c_str());
    else
        std::fprintf(stderr, "rollaway: the records are still locked by another game, and %s; %zu finishes lost\n",
                     error.c_str(), finishes.size());
}

// Under the lock: what games that left without the lock kept is counted
// into merged. The files taken, to remove once merged is saved.
std::vector<std::string> takePending(Records& merged)
{
    std::vector<std::string> taken;
    glob_t found;
    if (glob(pendingPattern().c_str(), 0, nullptr, &found) != 0)
        return taken;
    for (size_t i = 0; i < found.gl_pathc; ++i) {
        const std::string path = found.gl_pathv[i];
        if (path.find(".new-") != std::string::npos)
            continue;
        std::string text, why, problem;
        if (readGuardedFile(path.c_str(), RECORDS_FILE_LIMIT, text, &why) != GUARDED_READ) {
            std::fprintf(stderr, "rollaway: cannot count in %s: %s\n", path.c_str(), why.c_str());
            continue;
        }
        Records more;
        readRecords(text, more, problem);
        for (const std::string& title : addRecordsWithin(merged, more))
            std::fprintf(stderr,
                         "rollaway: the records file %s holds all a records file may (%zu bytes); the finishes "
                         "of '%s' kept in %s are not recorded\n",
                         recordsPath().c_str(), MAX_RECORDS_BYTES, terminalText(title).c_str(), path.c_str());
        taken.push_back(path);
    }
    globfree(&found);
    return taken;
}

void removeTaken(const std::vector<std::string>& taken)
{
    for (const std::string& path : taken)
        unlink(path.c_str());
}

void warnSaveOnce(const std::string& error)
{
    if (!firstSaveWarning())
        return;
    std::fprintf(stderr, "rollaway: cannot save the records: %s; playing on without saving them\n", error.c_str());
}

enum SaveOutcome { SAVED, NOT_SAVED, LOCKED_OUT };

// Read, merge and write under the lock, so that a game saving at the same
// moment loses nothing of its own nor of ours.
SaveOutcome saveFinishes(const std::vector<Finish>& finishes)
{
    std::string error;
    bool busy = false;
    const int lock = lockFile(folder + "/records.lock", error, &busy);
    if (lock < 0) {
        std::lock_guard<std::mutex> hold(guard);
        if (busy) {
            sayLockedOnce();
            return LOCKED_OUT;
        }
        warnSaveOnce(error);
        return NOT_SAVED;
    }
    Records merged;
    readOrSetAside(merged);
    const std::vector<std::string> taken = takePending(merged);
    // Tests hold the lock a while here, between the read and the write, to
    // make two games' saves meet.
    if (const char* hold = std::getenv("ROLLAWAY_TEST_RECORDS_HOLD_MS")) {
        if (FILE* mark = std::fopen((recordsPath() + ".test-holding").c_str(), "w"))
            std::fclose(mark);
        usleep(static_cast<useconds_t>(std::atoi(hold)) * 1000);
    }
    // Never a file the reader would refuse: a finish that would make it too
    // large is not recorded, and said so.
    for (const Finish& finish : finishes)
        if (!addFinishWithin(merged, finish))
            std::fprintf(stderr,
                         "rollaway: the records file %s holds all a records file may (%zu bytes); this finish of "
                         "'%s' is not recorded\n",
                         recordsPath().c_str(), MAX_RECORDS_BYTES, terminalText(finish.title).c_str());
    const bool saved = saveFileAtomically(recordsPath(), writeRecords(merged), error);
    if (saved)
        removeTaken(taken);
    unlockFile(lock);
    std::lock_guard<std::mutex> hold(guard);
    if (!saved) {
        warnSaveOnce(error);
        return NOT_SAVED;
    }
    // What the other game saved shows from now on; ours not yet saved on top.
    for (const Finish& finish : unsaved)
        addFinish(merged, finish);
    records = merged;
    return SAVED;
}

void runSaver()
{
    std::unique_lock<std::mutex> hold(guard);
    bool lockedOut = false;
    for (;;) {
        const auto due = [] { return stopping || !unsaved.empty(); };
        // Kept out by another game's lock: tried again every second, so
        // that its finishes are saved soon after that game lets go.
        if (lockedOut)
            wake.wait_for(hold, std::chrono::seconds(1), due);
        else
            wake.wait(hold, due);
        // A save that failed otherwise (a full disk) is tried with the next finish.
        if (unsaved.empty() && !(lockedOut && !retry.empty())) {
            if (stopping)
                return;
            continue;
        }
        std::vector<Finish> finishes;
        finishes.swap(retry);
        finishes.insert(finishes.end(), unsaved.begin(), unsaved.end());
        unsaved.clear();
        hold.unlock();
        const SaveOutcome outcome = saveFinishes(finishes);
        hold.lock();
        if (outcome != SAVED)
            retry = finishes;
        lockedOut = outcome == LOCKED_OUT;
        // Leaving with the lock still held elsewhere: kept for the next game.
        if (stopping && lockedOut) {
            retry.clear();
            hold.unlock();
            keepPending(finishes);
            return;
        }
    }
}

// The key of the level file at path, read as the game reads it when it
// plays it; empty when it is missing or cannot be read (said once).
std::string levelKey(const std::string& path)
{
    std::string text, why;
    switch (readGuardedFile(path.c_str(), LEVEL_FILE_LIMIT, text, &why)) {
    case GUARDED_READ: return sha256Hex(text.data(), text.size());
    case GUARDED_MISSING: return "";
    default: break;
    }
    const std::string shown = path.compare(0, 2, "./") == 0 ? path.substr(2) : path;
    std::fprintf(stderr, "rollaway: %s: cannot read the file: %s\n", shown.c_str(), why.c_str());
    return "";
}

void countFinish(const Finish& finish)
{
    std::lock_guard<std::mutex> hold(guard);
    const LevelRecord* old = findRecord(records, finish.key);
    setResultsNote(finishNote(old, finish.ms).c_str());
    addFinish(records, finish);
    if (folder.empty())
        return;
    unsaved.push_back(finish);
    wake.notify_one();
}

void startSaver()
{
    saver = new std::thread(runSaver);
    saverProcess = getpid();
    // A game that ends by exit() still saves what it has, and stops the thread.
    std::atexit(closeDesktopRecords);
}

// Each finish the game tells of, once, whatever a pause during the results
// does to their start.
void hearDesktopRecords(const GameEvent& event, void*)
{
    if (!recordsOn || hearAttempt(attempts, event) != ATTEMPT_FINISHED)
        return;
    setResultsNote("");
    Finish finish = finishOfAttempt(attempts, static_cast<long long>(std::time(nullptr)));
    // The level is the file as the last load read it (a restart in Get
    // ready loads it again): an edited level is a new one.
    const std::string& bytes = loadedLevelBytes();
    if (bytes.empty())
        return;
    finish.key = sha256Hex(bytes.data(), bytes.size());
    finish.title = game.levelName ? game.levelName : "";
    finish.shippedLevel = countShipped ? game.levelNumber : -1;
    countFinish(finish);
}

} // namespace

void openDesktopRecords(bool shippedLevels)
{
    recordsOn = true;
    countShipped = shippedLevels;
    attempts = AttemptWatch();
    listenToGameEvents(hearDesktopRecords, nullptr);
    folder = desktopDataFolder();
    if (folder.empty()) {
        std::fprintf(stderr,
                     "rollaway: no folder for the records ($XDG_DATA_HOME/rollaway or "
                     "~/.local/share/rollaway cannot be made); playing on without saving them\n");
        return;
    }
    std::string error;
    bool busy = false;
    const int lock = lockFile(folder + "/records.lock", error, &busy);
    if (lock < 0 && busy) {
        // Another game holds the lock, and may be stopped: what the file
        // holds shows (it is replaced whole, never written in place), and
        // this game's finishes wait for a save that gets the lock.
        sayLockedOnce();
        std::string text, why, problem;
        bool missing = false, longer = false;
        if (readWhole(recordsPath(), text, missing, longer, why) && !missing)
            readRecords(text, records, problem);
        startSaver();
        return;
    }
    if (lock < 0) {
        // A folder that cannot be written: what it holds still shows.
        std::fprintf(stderr, "rollaway: cannot save records in %s: %s; playing on without saving them\n",
                     folder.c_str(), error.c_str());
        std::string text, why, problem;
        bool missing = false, longer = false;
        if (readWhole(recordsPath(), text, missing, longer, why) && !missing)
            readRecords(text, records, problem);
        folder.clear();
        return;
    }
    // A save cut off before its rename leaves its new file.
    removeAbandonedFiles(recordsPath() + ".new-*");
    removeAbandonedFiles(pendingPattern() + ".new-*");
    const bool setAside = readOrSetAside(records) && !records.levels.empty();
    const std::vector<std::string> taken = takePending(records);
    if (setAside || !taken.empty()) {
        if (saveFileAtomically(recordsPath(), writeRecords(records), error))
            removeTaken(taken);
        else
            warnSaveOnce(error);
    }
    unlockFile(lock);
    startSaver();
}

void closeDesktopRecords()
{
    {
        std::lock_guard<std::mutex> hold(guard);
        stopping = true;
    }
    wake.notify_all();
    if (saver && saverProcess == getpid() && saver->joinable())
        saver->join();
}

void printDesktopRecords(std::FILE* out, const std::string& levelsFolder)
{
    std::lock_guard<std::mutex> hold(guard);
    std::fprintf(out, "Records in %s\n", folder.empty() ? "(no folder)" : recordsPath().c_str());
    std::fprintf(out, "%-6s %-10s %-10s %-8s %s\n", "level", "best time", "best score", "finishes", "title");
    std::vector<bool> shown;
    std::vector<std::string> keys;
    for (int n = 0;; ++n) {
        const std::string key = levelKey(levelsFolder + "/level" + std::to_string(n) + ".txt");
        if (key.empty())
            break;
        keys.push_back(key);
    }
    auto row = [&](const std::string& level, const LevelRecord& r) {
        std::fprintf(out, "%-6s %-10s %-10d %-8d %s\n", level.c_str(), formatPlayTime(r.bestMs).c_str(), r.bestScore,
                     r.finishes, terminalText(r.title).c_str());
    };
    for (size_t n = 0; n < keys.size(); ++n)
        if (const LevelRecord* r = findRecord(records, keys[n]))
            row(std::to_string(n), *r);
    for (const auto& entry : records.levels) {
        bool inFolder = false;
        for (const std::string& key : keys)
            inFolder = inFolder || key == entry.first;
        if (!inFolder)
            row("-", entry.second);
    }
    if (records.furthest >= 0)
        std::fprintf(out, "Furthest level finished: %d\n", records.furthest);
    if (records.levels.empty())
        std::fprintf(out, "No level finished yet.\n");
}

int firstUnfinishedLevel(const std::string& levelsFolder)
{
    std::lock_guard<std::mutex> hold(guard);
    for (int n = 0;; ++n) {
        const std::string key = levelKey(levelsFolder + "/level" + std::to_string(n) + ".txt");
        if (key.empty())
            return 0;
        if (!findRecord(records, key))
            return n;
    }
}
