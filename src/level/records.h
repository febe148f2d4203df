// Records: for each level, keyed by the SHA-256 of its file's bytes, the
// best time and best score and how often it was finished; and the furthest
// shipped level finished. Kept as a small versioned text file a person can
// read (rollaway-records(5)); this is its reader and writer, the same on
// every machine that keeps records.
#ifndef ROLLAWAY_RECORDS_H
#define ROLLAWAY_RECORDS_H

#include <map>
#include <string>
#include <vector>

#include "guardedfile.h"

const int RECORDS_VERSION = 1;
// The most bytes of a records file, for its writer and its reader alike:
// 100,000 levels of the longest lines (434 bytes: every title byte written
// as \xHH, every number at its largest) fit with room to spare. A finish
// that would make the file larger is not counted in (addFinishWithin); of
// a file that is larger, the good lines up to the limit are read.
const size_t MAX_RECORDS_BYTES = 64u << 20;
const FileLimit RECORDS_FILE_LIMIT = {static_cast<long long>(MAX_RECORDS_BYTES), "a records file"};

struct LevelRecord {
    std::string title;       // the level's title, its bytes as the level file gives them
    int bestMs = 0;          // the best finish's play time, milliseconds
    int bestScore = 0;       // the most one finished attempt earned: its coins and bonus
    int finishes = 0;        // times finished, at least 1
    long long bestSetAt = 0; // when the best time was set, seconds since 1970 (UTC)
};

struct Records {
    std::map<std::string, LevelRecord> levels; // by the level file's SHA-256, lowercase hex
    int furthest = -1;                         // the furthest shipped level finished; -1: none
};

// One finished attempt.
struct Finish {
    std::string key; // the level file's SHA-256, lowercase hex
    std::string title;
    int ms = 0;            // the play time the results screen shows
    int score = 0;         // what the attempt earned
    long long when = 0;    // seconds since 1970
    int shippedLevel = -1; // its number when it is a shipped level, else -1
};

// Reads a records file into records (emptied first). True when every line
// is good. Otherwise problem says what is wrong (that the file is larger
// than MAX_RECORDS_BYTES, else the first bad line), and records holds the
// good lines: every good line of a file with a good header that lies within
// the first MAX_RECORDS_BYTES, nothing of a file whose header (the version)
// is wrong.
bool readRecords(const std::string& text, Records& records, std::string& problem);

// The file for records, in the order readRecords takes it back.
std::string writeRecords(const Records& records);
// Its size, without writing it.
size_t recordsFileBytes(const Records& records);

// Counts a finish in as addFinish does, unless the file would then be
// larger than MAX_RECORDS_BYTES: then nothing of it counts, and false.
bool addFinishWithin(Records& records, const Finish& finish);
// Counts records kept apart in as addRecords does, each level's only as
// long as the file stays within MAX_RECORDS_BYTES; the titles of the levels
// left out.
std::vector<std::string> addRecordsWithin(Records& records, const Records& more);

// Counts a finish in: one finish more, a best time or score when it beats
// the old one, the furthest level when it is further.
void addFinish(Records& records, const Finish& finish);

// Counts records kept apart until now in, as their finishes would count:
// the finishes add up, the better best time (with when it was set) and best
// score win, the furthest level when it is further. A title already kept stays.
void addRecords(Records& records, const Records& more);

// Counts a finish in and gives the line under its results, from the level's
// record before it (finishNote).
std::string countFinish(Records& records, const Finish& finish);

// The record of the level with that key, or nullptr.
const LevelRecord* findRecord(const Records& records, const std::string& key);

// "2.31s": a play time as the results screen shows it.
std::string formatPlayTime(int ms);

// The line under the results of a finish in ms, given the level's record
// before it (nullptr: its first finish): "New best!" only when it is
// faster, else the best time to beat.
std::string finishNote(const LevelRecord* old, int ms);

#endif
