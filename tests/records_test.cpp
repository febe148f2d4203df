// The records file: what is written reads back the same; a finish counts in
// as a best only when it beats the old one; a damaged file is never taken
// as valid, and its good lines are kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "level/records.h"
#include "records_fixture.h"

namespace {

const std::string KEY_A(64, 'a');
const std::string KEY_B = std::string(63, 'b') + "0";
const std::string HEADER = "rollaway-records 1\n";

std::string line(const std::string& key, const std::string& rest)
{
    return "level " + key + " " + rest + "\n";
}

Finish finish(const std::string& key, int ms, int score, int shipped = -1, long long when = 1000)
{
    Finish f;
    f.key = key;
    f.title = "First roll";
    f.ms = ms;
    f.score = score;
    f.when = when;
    f.shippedLevel = shipped;
    return f;
}

TEST(Records, WhatIsWrittenReadsBackTheSame)
{
    Records records;
    addFinish(records, finish(KEY_A, 2310, 210, 0));
    Finish odd = finish(KEY_B, 99999, 0);
    odd.title = std::string("A\\b\n\r\x01 c\xe9\x7f", 10);
    addFinish(records, odd);
    const std::string text = writeRecords(records);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    Records back;
    std::string problem;
    ASSERT_TRUE(readRecords(text, back, problem)) << problem << "\n" << text;
    EXPECT_EQ(back.furthest, 0);
    ASSERT_EQ(back.levels.size(), 2u);
    EXPECT_EQ(back.levels[KEY_B].title, odd.title);
    EXPECT_EQ(back.levels[KEY_A].bestMs, 2310);
    EXPECT_EQ(back.levels[KEY_A].bestScore, 210);
    EXPECT_EQ(back.levels[KEY_A].finishes, 1);
    EXPECT_EQ(writeRecords(back), text);
    // An empty file of records is the header alone.
    EXPECT_TRUE(readRecords(HEADER, back, problem));
    EXPECT_TRUE(back.levels.empty());
    EXPECT_EQ(back.furthest, -1);
}

TEST(Records, AFinishBeatsTheBestOnlyWhenItIsBetter)
{
    struct Case {
        int ms, score;
        int bestMs, bestScore;
        long long setAt;
    };
    // After a first finish of 3000 ms, 100 points, at time 1000:
    // clang-format off
    const Case cases[] = {
        {3500, 50, 3000, 100, 1000},   // slower and poorer: nothing beaten
        {2500, 50, 2500, 100, 2000},   // faster: a new best time, set now
        {3000, 100, 3000, 100, 1000},  // the same time is no new best
        {3500, 175, 3000, 175, 1000},  // slower but a better score
    };
    // clang-format on
    for (const Case& c : cases) {
        Records records;
        addFinish(records, finish(KEY_A, 3000, 100, -1, 1000));
        addFinish(records, finish(KEY_A, c.ms, c.score, -1, 2000));
        const LevelRecord* r = findRecord(records, KEY_A);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->bestMs, c.bestMs) << c.ms;
        EXPECT_EQ(r->bestScore, c.bestScore) << c.ms;
        EXPECT_EQ(r->bestSetAt, c.setAt) << c.ms;
        EXPECT_EQ(r->finishes, 2);
    }
}

TEST(Records, TheFurthestLevelOnlyGoesFurther)
{
    Records records;
    addFinish(records, finish(KEY_A, 1, 1, 3));
    EXPECT_EQ(records.furthest, 3);
    addFinish(records, finish(KEY_B, 1, 1, 1));
    EXPECT_EQ(records.furthest, 3);
    addFinish(records, finish(KEY_B, 1, 1, -1));
    EXPECT_EQ(records.furthest, 3);
    addFinish(records, finish(KEY_B, 1, 1, 4));
    EXPECT_EQ(records.furthest, 4);
    Records none;
    addFinish(none, finish(KEY_A, 1, 1, 0));
    EXPECT_EQ(none.furthest, 0);
}

TEST(Records, PlayTimesShowAsTheResultsScreenShowsThem)
{
    EXPECT_EQ(formatPlayTime(2310), "2.31s");
    EXPECT_EQ(formatPlayTime(0), "0.00s");
    EXPECT_EQ(formatPlayTime(12345), "12.35s");
}

// Under the results: a first finish and a faster one are a new best; one as
// fast as the best or slower shows the best to beat.
TEST(Records, OnlyAFasterFinishIsANewBest)
{
    LevelRecord best;
    best.bestMs = 2310;
    // clang-format off
    const struct { const LevelRecord* old; int ms; const char* note; } cases[] = {
        {nullptr, 99999, "New best!"},
        {&best, 2300, "New best!"},
        {&best, 2309, "New best!"},
        {&best, 2310, "Best:2.31s"},
        {&best, 2311, "Best:2.31s"},
        {&best, 60000, "Best:2.31s"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(finishNote(c.old, c.ms), c.note) << c.ms << " ms";
}

// Damaged files: none is valid; a good header keeps its good lines (of a
// file too large, those within the limit), a bad header keeps nothing.
TEST(Records, DamagedFilesAreNeverValidAndKeepTheirGoodLines)
{
    const std::string good = line(KEY_A, "2310 210 1 1000 First roll");
    const std::string lineB = line(KEY_B, "1 1 1 1 B"), lineC = line(std::string(64, 'c'), "1 1 1 1 C");
    // Bytes of a bad line after the good one that make lineB end at the limit.
    const size_t atLimit = MAX_RECORDS_BYTES - HEADER.size() - good.size() - 1 - lineB.size();
    struct Case {
        const char* what;
        std::string text;
        size_t kept;
    };
    // clang-format off
    const Case cases[] = {
        {"empty", "", 0},
        {"cut inside the header", "rollaway-rec", 0},
        {"header without its line end", "rollaway-records 1", 0},
        {"cut short in the last line", HEADER + good + good.substr(0, 40), 1},
        {"binary", std::string("\x7f" "ELF\x01\x02\0\0\xff\xfe", 10) + HEADER + good, 0},
        {"binary after the header", HEADER + good + std::string("\0\xff\x01\n", 4), 1},
        {"another version", "rollaway-records 2\n" + good, 0},
        {"a version with more", "rollaway-records 1.5\n" + good, 0},
        {"huge", HEADER + good + std::string(MAX_RECORDS_BYTES, 'x') + "\n", 1},
        {"huge, a good line that ends at the limit", HEADER + good + std::string(atLimit, 'x') + "\n" + lineB + lineC, 2},
        {"huge, a good line cut by the limit", HEADER + good + std::string(atLimit + 1, 'x') + "\n" + lineB + lineC, 1},
        {"duplicate keys", HEADER + good + line(KEY_A, "1000 999 5 2000 Again") + line(KEY_B, "1 1 1 1 B"), 2},
        {"two furthest lines", HEADER + "furthest 2\nfurthest 9\n" + good, 1},
        {"furthest out of range", HEADER + "furthest 100000\n" + good, 1},
        {"furthest negative", HEADER + "furthest -1\n" + good, 1},
        {"time out of range", HEADER + good + line(KEY_B, "2147483648 1 1 1 B"), 1},
        {"negative score", HEADER + good + line(KEY_B, "1 -5 1 1 B"), 1},
        {"no finishes", HEADER + good + line(KEY_B, "1 1 0 1 B"), 1},
        {"a date past year 9999", HEADER + good + line(KEY_B, "1 1 1 999999999999 B"), 1},
        {"a field missing", HEADER + good + line(KEY_B, "1 1 1"), 1},
        {"a key too short", HEADER + good + line(std::string(63, 'c'), "1 1 1 1 B"), 1},
        {"a key in capitals", HEADER + good + line(std::string(64, 'C'), "1 1 1 1 B"), 1},
        {"a title too long", HEADER + good + line(KEY_B, "1 1 1 1 " + std::string(80, 't')), 1},
        {"a broken escape", HEADER + good + line(KEY_B, "1 1 1 1 a\\x4"), 1},
        {"a raw byte in the title", HEADER + good + line(KEY_B, "1 1 1 1 a\xe9"), 1},
        {"windows line ends", HEADER + good + "level " + KEY_B + " 1 1 1 1 B\r\n", 1},
        {"an unknown line", HEADER + "best 1\n" + good, 1},
        {"an empty line", HEADER + "\n" + good, 1},
        {"a plus sign", HEADER + good + line(KEY_B, "+1 1 1 1 B"), 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        Records records;
        std::string problem;
        EXPECT_FALSE(readRecords(c.text, records, problem)) << c.what;
        EXPECT_FALSE(problem.empty()) << c.what;
        EXPECT_EQ(records.levels.size(), c.kept) << c.what << ": " << problem;
        if (c.kept) {
            EXPECT_EQ(records.levels[KEY_A].bestMs, 2310) << c.what << ": the first of a key is the one kept";
        }
    }
}

// One limit for the writer and the reader, and room in it for 100,000
// levels of the longest lines.
TEST(Records, AHundredThousandLevelsOfTheLongestLinesFit)
{
    Records records;
    records.furthest = 99999;
    for (long n = 0; n < 100000; ++n)
        records.levels.emplace_hint(records.levels.end(), keyOf(n), longestRecord());
    const std::string text = writeRecords(records);
    EXPECT_EQ(text.size(), recordsFileBytes(records));
    EXPECT_EQ(text.size(), HEADER.size() + std::string("furthest 99999\n").size() + 100000 * 434);
    EXPECT_LE(text.size(), MAX_RECORDS_BYTES);
    Records back;
    std::string problem;
    EXPECT_TRUE(readRecords(text, back, problem)) << problem;
    EXPECT_EQ(back.levels.size(), 100000u);
}

// At the limit a finish that would make the file larger is not counted in,
// and what is written is never more than the reader takes; one that keeps
// the file within it still counts.
TEST(Records, AFinishThatWouldPassTheLimitIsNotCounted)
{
    long n = 0;
    Records records = recordsOfSize(MAX_RECORDS_BYTES, &n);
    const std::string lastKey = keyOf(n - 1);
    ASSERT_EQ(recordsFileBytes(Records{{{keyOf(0), longestRecord()}}, -1}) - HEADER.size(), 434u);
    ASSERT_EQ(recordsFileBytes(records), MAX_RECORDS_BYTES);
    Records back;
    std::string problem;
    struct Case {
        const char* what;
        Finish finish;
        bool counted;
    };
    // clang-format off
    const Case cases[] = {
        {"a level not yet kept", finish(keyOf(n), 1000, 100), false},
        {"the first shipped level finished", finish(lastKey, 9000, 1, 7), false},
        {"a score of more digits", finish(lastKey, 9000, 100000), false},
        {"a slower finish: one more finish, of as many digits", finish(lastKey, 9000, 1), true},
        {"a faster time of as many digits", finish(lastKey, 1500, 1, -1, 2000), true},
    };
    // clang-format on
    // The ones not counted first: each is tried on the full file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LevelRecord was = records.levels[lastKey];
        const size_t levels = records.levels.size();
        EXPECT_EQ(addFinishWithin(records, c.finish), c.counted);
        if (c.counted) {
            EXPECT_EQ(recordsFileBytes(records), MAX_RECORDS_BYTES);
            EXPECT_EQ(records.levels[lastKey].finishes, was.finishes + 1);
            continue;
        }
        // Nothing of it counted.
        EXPECT_EQ(records.levels.size(), levels);
        EXPECT_EQ(records.furthest, -1);
        EXPECT_EQ(records.levels[lastKey].finishes, was.finishes);
        EXPECT_EQ(records.levels[lastKey].bestScore, was.bestScore);
        EXPECT_EQ(recordsFileBytes(records), MAX_RECORDS_BYTES);
    }
    const std::string text = writeRecords(records);
    EXPECT_EQ(text.size(), MAX_RECORDS_BYTES);
    EXPECT_TRUE(readRecords(text, back, problem)) << problem;
    // Room made by a shorter title: the finish counts.
    records.levels.begin()->second.title = "short";
    EXPECT_TRUE(addFinishWithin(records, finish(keyOf(n), 1000, 100)));
    EXPECT_LE(recordsFileBytes(records), MAX_RECORDS_BYTES);
}

// Records kept apart (another page's, counted in once) add up as their
// finishes would have: the counts add, the better time and score win.
TEST(Records, RecordsKeptApartAddUpAsTheirFinishesWould)
{
    Records kept;
    addFinish(kept, finish(KEY_A, 3000, 100, 2, 1000));
    addFinish(kept, finish(KEY_A, 3500, 100, 2, 1100));
    Records apart;
    addFinish(apart, finish(KEY_A, 2500, 50, 4, 2000));
    addFinish(apart, finish(KEY_B, 900, 10, -1, 3000));
    Records byFinishes = kept;
    addFinish(byFinishes, finish(KEY_A, 2500, 50, 4, 2000));
    addFinish(byFinishes, finish(KEY_B, 900, 10, -1, 3000));
    addRecords(kept, apart);
    EXPECT_EQ(writeRecords(kept), writeRecords(byFinishes));
    EXPECT_EQ(kept.levels[KEY_A].finishes, 3);
    EXPECT_EQ(kept.levels[KEY_A].bestMs, 2500);
    EXPECT_EQ(kept.levels[KEY_A].bestSetAt, 2000);
    EXPECT_EQ(kept.levels[KEY_A].bestScore, 100);
    EXPECT_EQ(kept.furthest, 4);
    // Slower, poorer and nearer records beat nothing; the counts still add.
    Records worse;
    addFinish(worse, finish(KEY_A, 9000, 1, 0, 5000));
    addRecords(kept, worse);
    EXPECT_EQ(kept.levels[KEY_A].finishes, 4);
    EXPECT_EQ(kept.levels[KEY_A].bestMs, 2500);
    EXPECT_EQ(kept.levels[KEY_A].bestSetAt, 2000);
    EXPECT_EQ(kept.levels[KEY_A].bestScore, 100);
    EXPECT_EQ(kept.furthest, 4);
    // A count never passes what the file can hold.
    Records many;
    addFinish(many, finish(KEY_A, 1, 1));
    many.levels[KEY_A].finishes = 2147483600;
    addRecords(many, many);
    EXPECT_EQ(many.levels[KEY_A].finishes, 2147483647);
}

// The line under the results is taken from the record before the finish,
// which is then counted in.
TEST(Records, AFinishCountedInGivesTheLineFromTheRecordBefore)
{
    Records records;
    // clang-format off
    const struct { int ms; const char* note; int bestMs; int finishes; } cases[] = {
        {3000, "New best!", 3000, 1},
        {3000, "Best:3.00s", 3000, 2},
        {4000, "Best:3.00s", 3000, 3},
        {2990, "New best!", 2990, 4},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(countFinish(records, finish(KEY_A, c.ms, 10)), c.note) << c.ms << " ms";
        EXPECT_EQ(records.levels[KEY_A].bestMs, c.bestMs) << c.ms << " ms";
        EXPECT_EQ(records.levels[KEY_A].finishes, c.finishes) << c.ms << " ms";
    }
}

} // namespace
