/*
 * Reads and writes the records text and merges finishes into the records, with or without a size
 * limit. Reading goes from the header to lines to fields, and a level line is stored once all its
 * checks have passed, so a bad line doesn't spoil the good ones around it. Writing joins the
 * header, the furthest line and the level lines in key order. The size-limited functions work out
 * the new file size first and change the records after that. They count bytes with functions that
 * mirror the line writers, so a change to a line's format must be made in both.
 */
#include "records.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Ends in a space that the version number follows. Where its length is taken, sizeof HEADER - 1
// leaves out the closing NUL.
const char HEADER[] = "rollaway-records ";
const long long MAX_INT = 2147483647LL;
// Year 9999: a clock further on is not a clock.
const long long MAX_WHEN = 253402300799LL;

// Plain decimal digits, no sign, within [low, high].
bool readNumber(const std::string& text, long long low, long long high, long long& value)
{
    // Twelve digits are enough for MAX_WHEN and far too few to overflow long long, so the loop
    // below needs no overflow check. Leading zeros count towards the twelve: "007" reads as 7.
    if (text.empty() || text.size() > 12)
        return false;
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    if (n < low || n > high)
        return false;
    value = n;
    return true;
}

bool isKey(const std::string& key)
{
    if (key.size() != 64)
        return false;
    // Uppercase digits are refused because the map compares keys byte by byte: the same hash in
    // another case would count as another level.
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Titles may hold any byte, line ends too: every byte outside the printable
// ones, and the backslash, is written as \xHH.
bool writtenPlain(unsigned char c)
{
    return c >= 0x20 && c < 0x7F && c != '\\';
}

std::string escapeTitle(const std::string& title)
{
    static const char HEX[] = "0123456789abcdef";
    std::string text;
    // Taken as unsigned, so that a byte from 0x80 up gives c >> 4 from 8 to 15; a negative char
    // would index outside HEX.
    for (unsigned char c : title) {
        if (writtenPlain(c)) {
            text += static_cast<char>(c);
        } else {
            // A line end, 0x0A, becomes the four characters \x0a. The array has no closing NUL, so
            // append is given the length.
            const char escaped[4] = {'\\', 'x', HEX[c >> 4], HEX[c & 15]};
            text.append(escaped, 4);
        }
    }
    return text;
}

// Has to agree with escapeTitle(title).size(), byte for byte: a letter followed by a line end
// gives 1 + 4 = 5.
size_t escapedTitleBytes(const std::string& title)
{
    size_t bytes = 0;
    for (unsigned char c : title)
        bytes += writtenPlain(c) ? 1 : 4;
    return bytes;
}

// std::to_string(n).size()
size_t digits(long long n)
{
    if (n < 0)
        return std::to_string(n).size();
    // Starts at one, so that 0 counts as one digit; 2147483647 passes the loop nine times and
    // gives 10.
    size_t count = 1;
    for (; n >= 10; n /= 10)
        ++count;
    return count;
}

// Undoes escapeTitle. On false, title may hold the part read so far, so the caller must drop it.
bool unescapeTitle(const std::string& text, std::string& title)
{
    title.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7F)
            return false;
        if (c != '\\') {
            title += static_cast<char>(c);
            continue;
        }
        // The last hex digit, at i + 3, must still lie in the text. A backslash that doesn't start
        // an \xHH is refused; a backslash in a title is itself written \x5c.
        if (i + 3 >= text.size() || text[i + 1] != 'x')
            return false;
        const int high = hexDigit(text[i + 2]), low = hexDigit(text[i + 3]);
        if (high < 0 || low < 0)
            return false;
        title += static_cast<char>(high * 16 + low);
        // Together with the loop's own ++i this steps over the four characters of the escape.
        i += 3;
    }
    // A level's title field holds at most 79 bytes.
    return title.size() <= 79;
}

// The first count words of a line, each ended by one space; the title is
// the rest of the line (it may be empty, but its space is there).
bool splitFields(const std::string& line, size_t count, std::string* fields, std::string& rest)
{
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        // Two spaces in a row give an empty field, which isKey or readNumber then refuses.
        const size_t space = line.find(' ', at);
        if (space == std::string::npos)
            return false;
        fields[i] = line.substr(at, space - at);
        at = space + 1;
    }
    // When the last space ends the line, at equals line.size(), which substr allows: the title is
    // then empty.
    rest = line.substr(at);
    return true;
}

// One line after the header; the reason it is bad, or "" when it is good.
std::string readLine(const std::string& line, Records& records, bool& sawFurthest)
{
    if (line.compare(0, 9, "furthest ") == 0) {
        long long level;
        if (!readNumber(line.substr(9), 0, 99999, level))
            return "the furthest level is not a number from 0 to 99999";
        if (sawFurthest)
            return "a second furthest line";
        sawFurthest = true;
        records.furthest = static_cast<int>(level);
        return "";
    }
    if (line.compare(0, 6, "level ") != 0)
        return "neither a level nor a furthest line";
    // The word "level" is itself the first field, so the key is fields[1] and the numbers are
    // fields[2] to fields[5].
    std::string fields[6];
    std::string rest;
    if (!splitFields(line, 6, fields, rest))
        return "a level line needs a key, four numbers and a title";
    if (!isKey(fields[1]))
        return "the key is not 64 lowercase hex digits";
    long long bestMs, bestScore, finishes, when;
    if (!readNumber(fields[2], 0, MAX_INT, bestMs) || !readNumber(fields[3], 0, MAX_INT, bestScore) ||
        !readNumber(fields[4], 1, MAX_INT, finishes) || !readNumber(fields[5], 0, MAX_WHEN, when))
        return "a number is missing or out of range";
    LevelRecord record;
    if (!unescapeTitle(rest, record.title))
        return "the title is not written as the format says";
    // The first line for a key is the one kept; a later one is reported and changes nothing.
    if (records.levels.count(fields[1]))
        return "a second line for the same level";
    record.bestMs = static_cast<int>(bestMs);
    record.bestScore = static_cast<int>(bestScore);
    record.finishes = static_cast<int>(finishes);
    record.bestSetAt = when;
    records.levels.emplace(fields[1], record);
    return "";
}

} // namespace

bool readRecords(const std::string& text, Records& records, std::string& problem)
{
    records = Records();
    problem.clear();
    // Of a file grown too large, the lines up to the limit are read.
    const size_t size = std::min(text.size(), MAX_RECORDS_BYTES);
    // Set before any line is read. The loop below keeps the first problem, so this one isn't
    // replaced by a bad line's, though a bad header does replace it.
    if (text.size() > MAX_RECORDS_BYTES)
        problem = "the file is longer than the " + std::to_string(MAX_RECORDS_BYTES) + " bytes a records file may hold";
    // npos is the largest size_t, so one comparison covers both a text without a line end and a
    // line end beyond the limit.
    size_t end = text.find('\n');
    if (end >= size)
        end = std::string::npos;
    const std::string header = text.substr(0, std::min(end, size));
    const std::string expected = HEADER + std::to_string(RECORDS_VERSION);
    // The whole line is compared, so version 12 isn't mistaken for version 1 by its first digit.
    if (header != expected) {
        if (header.compare(0, sizeof HEADER - 1, HEADER) == 0)
            problem = "the file is of another version (" + header.substr(sizeof HEADER - 1, 20) + "), not " +
                std::to_string(RECORDS_VERSION);
        else
            problem = "it does not start with the line '" + expected + "'";
        return false;
    }
    // Even a correct header needs its line end; without one there is no telling whether the
    // version number is whole.
    if (end == std::string::npos) {
        problem = "the file is cut short after its first line";
        return false;
    }
    bool sawFurthest = false;
    int lineNumber = 1;
    // A text that ends in a line end makes at equal to size after its last line, which ends the
    // loop without an extra empty line.
    for (size_t at = end + 1; at < size; at = end + 1) {
        ++lineNumber;
        end = text.find('\n', at);
        std::string why;
        // The cut line isn't parsed at all: a title that lost its end would still look like a good
        // one. With end set to size, the next at lies past the limit and the loop stops.
        if (end >= size) {
            // A last line without its line end was cut short.
            why = "the last line is cut short";
            end = size;
        } else {
            why = readLine(text.substr(at, end - at), records, sawFurthest);
        }
        // The first problem is kept while reading goes on, so that good lines after a bad one are
        // still taken.
        if (!why.empty() && problem.empty())
            problem = "line " + std::to_string(lineNumber) + ": " + why;
    }
    return problem.empty();
}

namespace {

std::string headerLine()
{
    return HEADER + std::to_string(RECORDS_VERSION) + "\n";
}

std::string furthestLine(int furthest)
{
    // A furthest of -1 gives no line and so zero bytes, which the size sums rely on.
    return furthest >= 0 ? "furthest " + std::to_string(furthest) + "\n" : "";
}

std::string levelLine(const std::string& key, const LevelRecord& r)
{
    // The order of the fields is the one readLine expects. The title comes last because it may
    // hold spaces, which would otherwise split it.
    return "level " + key + " " + std::to_string(r.bestMs) + " " + std::to_string(r.bestScore) + " " +
        std::to_string(r.finishes) + " " + std::to_string(r.bestSetAt) + " " + escapeTitle(r.title) + "\n";
}

// levelLine(key, r).size(), without making the line: the writer weighs
// every line of a file of 100,000 levels at each finish.
size_t levelLineBytes(const std::string& key, const LevelRecord& r)
{
    // The 6 is "level ", each 1 a space, and the last one the line end. With a 64-digit key, three
    // numbers of 10 digits, a time of 12 and a title of 79 escaped bytes: 6 + 64 + 30 + 12 + 316 +
    // 5 spaces + 1 = 434.
    return 6 + key.size() + 1 + digits(r.bestMs) + 1 + digits(r.bestScore) + 1 + digits(r.finishes) + 1 +
        digits(r.bestSetAt) + 1 + escapedTitleBytes(r.title) + 1;
}

// One level's record with more counted in, as addRecords counts it.
void addRecord(LevelRecord& record, const LevelRecord& add)
{
    // The 0LL makes the sum a long long, so two counts near MAX_INT don't overflow before min caps
    // them.
    record.finishes = static_cast<int>(std::min<long long>(MAX_INT, 0LL + record.finishes + add.finishes));
    // A tie keeps the older date. The best time and its date move together; the best score is
    // judged apart and may come from another finish.
    if (add.bestMs < record.bestMs) {
        record.bestMs = add.bestMs;
        record.bestSetAt = add.bestSetAt;
    }
    if (add.bestScore > record.bestScore)
        record.bestScore = add.bestScore;
}

// Counts one level's record in when the file stays within the limit; the
// file's size, kept up to date in *bytes.
bool addRecordWithin(Records& records, const std::string& key, const LevelRecord& add, size_t* bytes)
{
    auto found = records.levels.find(key);
    // The merge is done on a copy, so a refusal leaves both the records and *bytes as they were.
    LevelRecord merged = add;
    size_t before = 0;
    if (found != records.levels.end()) {
        merged = found->second;
        addRecord(merged, add);
        before = levelLineBytes(key, found->second);
    }
    // The old line is already in *bytes, so it is taken off before the merged one is added. Going
    // from 9 finishes to 10 makes the file one byte longer.
    const size_t after = *bytes - before + levelLineBytes(key, merged);
    if (after > MAX_RECORDS_BYTES)
        return false;
    *bytes = after;
    records.levels[key] = merged;
    return true;
}

bool addFurthestWithin(Records& records, int furthest, size_t* bytes)
{
    if (furthest <= records.furthest)
        return true;
    // Going from -1 to 5 adds the 11 bytes of "furthest 5" and its line end; going from 9 to 10
    // adds one.
    const size_t after = *bytes - furthestLine(records.furthest).size() + furthestLine(furthest).size();
    if (after > MAX_RECORDS_BYTES)
        return false;
    *bytes = after;
    records.furthest = furthest;
    return true;
}

} // namespace

std::string writeRecords(const Records& records)
{
    std::string text = headerLine() + furthestLine(records.furthest);
    for (const auto& entry : records.levels)
        text += levelLine(entry.first, entry.second);
    return text;
}

// Must equal writeRecords(records).size(), since the limit is judged by this number. It visits
// each level, so its cost grows with the records.
size_t recordsFileBytes(const Records& records)
{
    size_t bytes = headerLine().size() + furthestLine(records.furthest).size();
    for (const auto& entry : records.levels)
        bytes += levelLineBytes(entry.first, entry.second);
    return bytes;
}

bool addFinishWithin(Records& records, const Finish& finish)
{
    Records one;
    // A finish counted into empty records gives exactly one level, so begin() below is valid, and
    // its title is cut by the same rule as elsewhere.
    addFinish(one, finish);
    const LevelRecord& add = one.levels.begin()->second;
    auto found = records.levels.find(finish.key);
    LevelRecord merged = add;
    size_t before = 0;
    if (found != records.levels.end()) {
        merged = found->second;
        addRecord(merged, add);
        before = levelLineBytes(finish.key, found->second);
    }
    const int furthest = std::max(records.furthest, one.furthest);
    const size_t after = recordsFileBytes(records) - before + levelLineBytes(finish.key, merged) -
        furthestLine(records.furthest).size() + furthestLine(furthest).size();
    // The level and the furthest number are weighed together and both stored after this check, so
    // a refused finish leaves neither behind.
    if (after > MAX_RECORDS_BYTES)
        return false;
    records.levels[finish.key] = merged;
    records.furthest = furthest;
    return true;
}

std::vector<std::string> addRecordsWithin(Records& records, const Records& more)
{
    std::vector<std::string> left;
    size_t bytes = recordsFileBytes(records);
    // The size is counted once and then kept up to date by each call. A level that doesn't fit
    // doesn't end the loop, as a later one with a shorter line may still fit.
    for (const auto& entry : more.levels)
        if (!addRecordWithin(records, entry.first, entry.second, &bytes))
            left.push_back(entry.second.title);
    addFurthestWithin(records, more.furthest, &bytes);
    return left;
}

void addFinish(Records& records, const Finish& finish)
{
    auto found = records.levels.find(finish.key);
    if (found == records.levels.end()) {
        LevelRecord record;
        // Cut to the 79 bytes unescapeTitle accepts; a longer title would be written but refused
        // when read back.
        record.title = finish.title.substr(0, 79);
        record.bestMs = finish.ms;
        record.bestScore = finish.score;
        record.finishes = 1;
        record.bestSetAt = finish.when;
        records.levels.emplace(finish.key, record);
    } else {
        LevelRecord& record = found->second;
        if (record.finishes < MAX_INT)
            ++record.finishes;
        if (finish.ms < record.bestMs) {
            record.bestMs = finish.ms;
            record.bestSetAt = finish.when;
        }
        if (finish.score > record.bestScore)
            record.bestScore = finish.score;
    }
    // A level that isn't shipped has -1, which can't exceed furthest, as that starts at -1 and
    // only grows here.
    if (finish.shippedLevel > records.furthest)
        records.furthest = finish.shippedLevel;
}

void addRecords(Records& records, const Records& more)
{
    for (const auto& entry : more.levels) {
        const LevelRecord& add = entry.second;
        auto found = records.levels.find(entry.first);
        if (found == records.levels.end()) {
            records.levels.emplace(entry.first, add);
            continue;
        }
        addRecord(found->second, add);
    }
    if (more.furthest > records.furthest)
        records.furthest = more.furthest;
}

std::string countFinish(Records& records, const Finish& finish)
{
    // The note has to be made before the finish is counted in: afterwards bestMs would be at most
    // finish.ms, and no finish could read as a new best.
    std::string note = finishNote(findRecord(records, finish.key), finish.ms);
    addFinish(records, finish);
    return note;
}

const LevelRecord* findRecord(const Records& records, const std::string& key)
{
    auto found = records.levels.find(key);
    // The pointer leads into the map, so it shows later changes to that record and is valid as
    // long as the entry stays there.
    return found == records.levels.end() ? nullptr : &found->second;
}

std::string finishNote(const LevelRecord* old, int ms)
{
    // Equalling the best time isn't a new best.
    if (!old || ms < old->bestMs)
        return "New best!";
    return "Best:" + formatPlayTime(old->bestMs);
}

std::string formatPlayTime(int ms)
{
    // As the results line prints it: the float seconds through "%0.2f".
    char text[32];
    // Rounded to hundredths: 2314 ms gives "2.31s" and 2316 ms gives "2.32s".
    std::snprintf(text, sizeof text, "%0.2fs", static_cast<double>(static_cast<float>(ms) / 1000.0f));
    return text;
}
