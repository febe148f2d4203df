/*
 * Packs a recorded attempt into the bytes of a run file and unpacks it again. The layout is a
 * fixed header, the title, the deflated level, then the inputs as runs of equal steps, with
 * numbers stored low byte first. encodeRun, decodeRun, runFileTime and HEADER_BYTES each rely on
 * that layout and must change together. decodeRun checks sizes and counts before it uses them to
 * read or allocate. runOfAttempt fills a record from the game's current state and recording, and
 * runLevelProblem tells whether the level inside a record can be read and has a start cell.
 */
#include "runfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../game/game.h"
#include "deflate.h"
#include "level.h"
#include "sha256.h"

namespace {

const char MAGIC[8] = {'R', 'O', 'L', 'L', 'A', 'W', 'A', 'Y'};
// In file order: magic, version, outcome, flags, five 32-bit numbers, the level's SHA-256, its
// plain and packed sizes, and the title's length: 73 bytes.
const int HEADER_BYTES = 8 + 2 + 1 + 1 + 4 * 5 + 32 + 4 + 4 + 1;
const unsigned AXES_FLAG = 1;

void put8(std::string& out, unsigned v)
{
    out.push_back(static_cast<char>(v & 0xFF));
}
void put16(std::string& out, unsigned v)
{
    put8(out, v);
    put8(out, v >> 8);
}
// 0x12345678 is written as 78 56 34 12. Bits above the 32nd, where unsigned long has them, are
// dropped.
void put32(std::string& out, unsigned long v)
{
    put16(out, static_cast<unsigned>(v & 0xFFFF));
    put16(out, static_cast<unsigned>(v >> 16));
}
// A run's length in steps: seven bits a byte, low first, the top bit for more.
void putCount(std::string& out, unsigned long v)
{
    // 300 is 2 * 128 + 44, so it is written as 0xAC (44 with the top bit set) and then 0x02.
    while (v >= 0x80) {
        put8(out, static_cast<unsigned>(v & 0x7F) | 0x80);
        v >>= 7;
    }
    put8(out, static_cast<unsigned>(v));
}

// Reads numbers from a block of bytes it doesn't own. Once a read runs past the end, shortRead
// stays set and further reads give 0, so a caller may read several fields and test once.
struct Reader {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
    bool shortRead = false;

    // at must not pass size, or the unsigned difference would wrap round; code that moves at by
    // hand asks has() or checks the size first.
    bool has(size_t n) const { return !shortRead && size - at >= n; }
    unsigned get8()
    {
        if (!has(1)) {
            shortRead = true;
            return 0;
        }
        return data[at++];
    }
    unsigned get16()
    {
        // The low byte is read in a statement of its own because C++ doesn't fix which side of |
        // is evaluated first.
        const unsigned low = get8();
        return low | get8() << 8;
    }
    unsigned long get32()
    {
        const unsigned long low = get16();
        return low | static_cast<unsigned long>(get16()) << 16;
    }
    // At most four bytes: no run is longer than MAX_RUN_STEPS.
    bool getCount(unsigned long& v)
    {
        v = 0;
        // The shifts are 0, 7, 14 and 21, so the largest value is 2^28 - 1. A fourth byte that
        // still has its top bit set is refused.
        for (int shift = 0; shift < 28; shift += 7) {
            const unsigned byte = get8();
            v |= static_cast<unsigned long>(byte & 0x7F) << shift;
            // A read past the end gives 0, which looks like a last byte; shortRead tells the two
            // apart.
            if (!(byte & 0x80))
                return !shortRead;
        }
        return false;
    }
};

bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

// Apart from cutting the title it doesn't check the record: the limits are decodeRun's, which
// refuses a run without steps, for instance.
std::string encodeRun(const RunRecord& run)
{
    std::string out(MAGIC, sizeof MAGIC);
    put16(out, RUN_VERSION);
    put8(out, run.finished ? 1 : 0);
    put8(out, run.axes ? AXES_FLAG : 0);
    put32(out, static_cast<unsigned long>(run.steps.size()));
    put32(out, static_cast<unsigned long>(run.timeMs));
    put32(out, static_cast<unsigned long>(run.points));
    put32(out, static_cast<unsigned long>(run.coinsTaken));
    put32(out, static_cast<unsigned long>(run.coinCount));
    unsigned char digest[32];
    // The hash is taken over the plain bytes, not the packed ones, so decodeRun can compare it
    // only after inflating.
    sha256(run.level.data(), run.level.size(), digest);
    out.append(reinterpret_cast<const char*>(digest), 32);
    std::vector<unsigned char> packed;
    deflateRaw(reinterpret_cast<const unsigned char*>(run.level.data()), run.level.size(), packed);
    put32(out, static_cast<unsigned long>(run.level.size()));
    put32(out, static_cast<unsigned long>(packed.size()));
    // The length has a single byte in the header, and decodeRun refuses a title above
    // MAX_FIELD_BYTES.
    const size_t titleBytes = run.title.size() < MAX_FIELD_BYTES ? run.title.size() : MAX_FIELD_BYTES;
    put8(out, static_cast<unsigned>(titleBytes));
    out.append(run.title, 0, titleBytes);
    out.append(reinterpret_cast<const char*>(packed.data()), packed.size());

    // The inputs as runs of equal steps.
    std::string spans;
    unsigned long spanCount = 0;
    // Each pass takes the longest run of equal steps from i on: steps A A A B give A with length 3
    // and B with length 1. As j starts at i + 1, no run is empty.
    for (size_t i = 0; i < run.steps.size();) {
        size_t j = i + 1;
        while (j < run.steps.size() && sameStep(run.steps[j], run.steps[i]))
            ++j;
        const StepInput& s = run.steps[i];
        put8(spans, s.keys);
        if (run.axes) {
            // The cast keeps a negative axis value's 16 bits: -1 is written as FF FF, and
            // decodeRun casts it back to Sint16.
            put16(spans, static_cast<Uint16>(s.axisX));
            put16(spans, static_cast<Uint16>(s.axisY));
        }
        putCount(spans, j - i);
        ++spanCount;
        i = j;
    }
    put32(out, spanCount);
    out += spans;
    return out;
}

// On false, run may already hold a title, a level or some steps, so it is of use only when this
// returns true.
bool decodeRun(const unsigned char* data, size_t size, RunRecord& run, std::string* error)
{
    run = RunRecord();
    Reader in{data, size};
    if (size < sizeof MAGIC || std::memcmp(data, MAGIC, sizeof MAGIC) != 0)
        return fail(error, "not a run file");
    in.at = sizeof MAGIC;
    const unsigned version = in.get16();
    if (in.shortRead)
        return fail(error, "cut short");
    if (version != static_cast<unsigned>(RUN_VERSION))
        return fail(error, "a run file of version " + std::to_string(version) + ", which this game cannot play");
    // The magic and the version are the 10 bytes already taken. This one test covers the rest of
    // the header, including the hash, which is copied without going through the Reader's own
    // checks.
    if (!in.has(HEADER_BYTES - 10))
        return fail(error, "cut short");
    const unsigned outcome = in.get8();
    const unsigned flags = in.get8();
    const unsigned long stepCount = in.get32();
    const unsigned long timeMs = in.get32();
    const unsigned long points = in.get32();
    const unsigned long coinsTaken = in.get32();
    const unsigned long coinCount = in.get32();
    unsigned char digest[32];
    std::memcpy(digest, data + in.at, 32);
    in.at += 32;
    const unsigned long levelSize = in.get32();
    const unsigned long packedSize = in.get32();
    const unsigned titleSize = in.get8();
    if (outcome > 1)
        return fail(error, "an outcome that is neither finished nor fell");
    if (flags & ~AXES_FLAG)
        return fail(error, "flags this game does not know");
    if (stepCount == 0)
        return fail(error, "no steps");
    // Tested before the count is multiplied by 10 and before room is reserved for the steps.
    if (stepCount > static_cast<unsigned long>(MAX_RUN_STEPS))
        return fail(error, "more than 15 minutes of steps");
    // A step lasts 10 ms, so 250 steps must come with a time of 2500.
    if (timeMs != stepCount * 10)
        return fail(error, "a time that is not its steps' time");
    // points must fit the int it is cast to at the end.
    if (points > 0x7FFFFFFFul || coinCount > static_cast<unsigned long>(MAX_LEVEL_CELLS) || coinsTaken > coinCount)
        return fail(error, "a score or coin count out of range");
    if (levelSize == 0 || levelSize > MAX_RUN_LEVEL_BYTES)
        return fail(error, "a level of " + std::to_string(levelSize) + " bytes");
    if (titleSize > MAX_FIELD_BYTES)
        return fail(error, "a title longer than 79 bytes");
    if (!in.has(titleSize))
        return fail(error, "cut short");
    run.title.assign(reinterpret_cast<const char*>(data + in.at), titleSize);
    in.at += titleSize;
    // A NUL would end the title early wherever it is used as a C string.
    if (run.title.find('\0') != std::string::npos)
        return fail(error, "a title with a NUL byte");
    if (!in.has(packedSize))
        return fail(error, "cut short");
    std::vector<unsigned char> level;
    std::string why;
    if (!inflateRaw(data + in.at, packedSize, levelSize, level, &why))
        return fail(error, "the level's bytes are damaged: " + why);
    if (level.size() != levelSize)
        return fail(error, "the level's bytes are not as long as the header says");
    unsigned char actual[32];
    sha256(level.data(), level.size(), actual);
    if (std::memcmp(actual, digest, 32) != 0)
        return fail(error, "the level's bytes do not match their hash");
    in.at += packedSize;
    run.level.assign(reinterpret_cast<const char*>(level.data()), level.size());

    const unsigned long spans = in.get32();
    if (in.shortRead)
        return fail(error, "cut short");
    // A run covers at least one step, so 10 steps can't need more than 10 runs.
    if (spans > stepCount)
        return fail(error, "more runs of inputs than steps");
    run.axes = flags & AXES_FLAG;
    run.steps.reserve(stepCount);
    for (unsigned long i = 0; i < spans; ++i) {
        StepInput s;
        // Keys, the two axes and then the length: the order in which encodeRun writes them.
        s.keys = static_cast<Uint8>(in.get8());
        s.axes = run.axes ? 1 : 0;
        s.axisX = run.axes ? static_cast<Sint16>(in.get16()) : 0;
        s.axisY = run.axes ? static_cast<Sint16>(in.get16()) : 0;
        unsigned long length = 0;
        if (!in.getCount(length) || in.shortRead)
            return fail(error, "cut short");
        // The keys take up the four low bits; a higher bit means nothing here.
        if (s.keys > 15)
            return fail(error, "keys this game does not know");
        // The steps read so far never exceed stepCount, so the subtraction can't wrap. With 90 of
        // 100 steps read, a length of 11 is refused before anything is inserted.
        if (length == 0 || length > stepCount - run.steps.size())
            return fail(error, "inputs for a number of steps other than the header's");
        run.steps.insert(run.steps.end(), length, s);
    }
    // The runs may also add up to too few steps, which the test inside the loop can't see.
    if (run.steps.size() != stepCount)
        return fail(error, "inputs for a number of steps other than the header's");
    if (in.at != size)
        return fail(error, "bytes after the end");
    run.finished = outcome == 1;
    run.timeMs = static_cast<int>(timeMs);
    run.points = static_cast<int>(points);
    run.coinsTaken = static_cast<int>(coinsTaken);
    run.coinCount = static_cast<int>(coinCount);
    return true;
}

bool readRunFile(const std::string& path, RunRecord& run, std::string* error)
{
    // Emptied here as well, because decodeRun isn't reached when the file can't be read.
    run = RunRecord();
    std::string bytes, why;
    switch (readGuardedFile(path.c_str(), RUN_FILE_LIMIT, bytes, &why)) {
    case GUARDED_READ: break;
    case GUARDED_MISSING: return fail(error, "cannot open it: " + why);
    default: return fail(error, "cannot read it: " + why);
    }
    return decodeRun(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), run, error);
}

// The time of a finished run from its header alone, or -1 for a fall or a header that fails these
// checks. The level, its hash and the inputs aren't looked at, so a time here doesn't mean that
// decodeRun will accept the file.
int runFileTime(const std::string& path)
{
    std::string why;
    bool refused = false;
    std::FILE* file = openGuardedFile(path.c_str(), RUN_FILE_LIMIT, &why, &refused);
    if (!file)
        return -1;
    unsigned char header[HEADER_BYTES];
    const size_t n = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (n != sizeof header || std::memcmp(header, MAGIC, sizeof MAGIC) != 0)
        return -1;
    Reader in{header, n};
    in.at = sizeof MAGIC;
    // The version is read first, then the outcome; || keeps that order, and 1 stands for finished.
    if (in.get16() != static_cast<unsigned>(RUN_VERSION) || in.get8() != 1)
        return -1;
    // Steps over the flags, so that the next read starts at the step count.
    in.get8();
    const unsigned long steps = in.get32();
    const unsigned long time = in.get32();
    if (steps == 0 || steps > static_cast<unsigned long>(MAX_RUN_STEPS) || time != steps * 10)
        return -1;
    return static_cast<int>(time);
}

// Returns an empty string when the level can be played.
std::string runLevelProblem(const RunRecord& run)
{
    std::FILE* file = openLevelBytes(run.level);
    if (!file)
        return "its level cannot be read";
    LevelFile level;
    const char* error = nullptr;
    const bool read = readLevel(file, "level", level, &error);
    std::fclose(file);
    if (!read)
        return std::string("its level cannot be read: ") + error;
    // Asked before freeLevel, as the level's cells are gone afterwards.
    const bool start = hasStartCell(level);
    freeLevel(level);
    return start ? "" : "its level has no start cell";
}

// Returns false and leaves run untouched when there are no steps, the recording overflowed or the
// level's bytes aren't there.
bool runOfAttempt(RunRecord& run)
{
    const int count = recordedStepCount();
    if (count <= 0 || recordingOverflowed() || loadedLevelBytes().empty())
        return false;
    run = RunRecord();
    // A finish counts from the moment it is set as the next phase, before the game has moved into
    // it.
    run.finished = game.nextPhase == PHASE_FINISHED || game.phase == PHASE_FINISHED;
    // The first step speaks for the whole run; the test of count above makes sure there is one.
    run.axes = recordedSteps()[0].axes != 0;
    run.timeMs = count * 10;
    // The score carried in from before the attempt is taken off: 500 now with 350 at the start
    // gives 150.
    run.points = game.score - recordedStartScore();
    run.coinsTaken = game.coinsTaken;
    run.coinCount = game.coinCount;
    run.title = game.levelName ? game.levelName : "";
    run.level = loadedLevelBytes();
    run.steps.assign(recordedSteps(), recordedSteps() + count);
    return true;
}
