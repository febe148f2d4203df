// Records files made to a size: a file of exactly the most a records file
// may hold, for the writer's and the reader's tests at the limit.
#ifndef ROLLAWAY_TESTS_RECORDS_FIXTURE_H
#define ROLLAWAY_TESTS_RECORDS_FIXTURE_H

#include <algorithm>
#include <cstdio>
#include <string>

#include "level/records.h"

// The key of the nth level made here.
inline std::string keyOf(long n)
{
    char key[65];
    std::snprintf(key, sizeof key, "%064lx", n);
    return key;
}

// The longest line a level can have (434 bytes): every title byte written
// as \xHH, every number at its largest.
inline LevelRecord longestRecord()
{
    LevelRecord r;
    r.title = std::string(79, '\x01');
    r.bestMs = r.bestScore = r.finishes = 2147483647;
    r.bestSetAt = 253402300799LL;
    return r;
}

// Records of levels keyOf(0), keyOf(1), ... whose file is exactly `bytes`
// long (a few hundred at least): lines of the longest, then of plain titles
// of 79 bytes, then three whose titles take up what is left, each of these
// finished once in 2.00 s for 100 points at 1000. *next: the first key not
// used.
inline Records recordsOfSize(size_t bytes, long* next)
{
    Records records;
    LevelRecord plain;
    plain.bestMs = 2000;
    plain.bestScore = 100;
    plain.finishes = 1;
    plain.bestSetAt = 1000;
    const size_t bare = std::string("level " + keyOf(0) + " 2000 100 1 1000 \n").size();
    const size_t longest = 434;
    long n = 0;
    size_t size = recordsFileBytes(records);
    const size_t lastThree = 3 * (bare + 79);
    for (; bytes - size > lastThree + longest; size += longest)
        records.levels.emplace_hint(records.levels.end(), keyOf(n++), longestRecord());
    plain.title = std::string(79, 't');
    for (; bytes - size > lastThree; size += bare + 79)
        records.levels.emplace_hint(records.levels.end(), keyOf(n++), plain);
    size_t left = bytes - size - 3 * bare;
    for (int i = 0; i < 3; ++i) {
        plain.title = std::string(std::min<size_t>(left, 79), 't');
        left -= plain.title.size();
        records.levels.emplace_hint(records.levels.end(), keyOf(n++), plain);
    }
    *next = n;
    return records;
}

#endif
