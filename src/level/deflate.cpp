/*
 * Packs bytes into a raw deflate bit stream and unpacks such a stream again. The packing side
 * searches for repeats through hash chains and hands literals and matches to putSymbol and
 * putMatch, which write through a BitWriter. The unpacking side walks the blocks with a BitReader,
 * picks a pair of Huffman tables for each compressed one and rebuilds the output from literals and
 * back-references. Both sides read the same base and extra-bit tables, so a changed entry alters
 * what is written and what is understood.
 */
#include "deflate.h"

#include <cstdint>

namespace {

// Entry l belongs to symbol 257 + l: the base is the shortest length it stands for, and
// LENGTH_EXTRA[l] more bits are added to it.
const int LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int DISTANCE_BASE[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                               193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Between calls fill_ stays within 0 to 7, the number of bits waiting in acc_. Those bits reach
// the output only when a byte fills up or flush runs, so a stream has to end with flush.
class BitWriter {
public:
    explicit BitWriter(std::vector<unsigned char>& out) : out_(out) {}
    // A count of 0 writes nothing, which lets putMatch call it for codes without extra bits.
    void put(uint32_t value, int count) // least significant bit first
    {
        for (int i = 0; i < count; ++i) {
            acc_ |= ((value >> i) & 1u) << fill_;
            if (++fill_ == 8) {
                out_.push_back(static_cast<unsigned char>(acc_));
                acc_ = 0;
                fill_ = 0;
            }
        }
    }
    void putCode(uint32_t code, int count) // Huffman codes go most significant bit first
    {
        for (int i = count - 1; i >= 0; --i)
            put((code >> i) & 1u, 1);
    }
    // The last byte is padded with zero bits; when the output already ends on a byte, nothing is
    // added.
    void flush()
    {
        if (fill_)
            out_.push_back(static_cast<unsigned char>(acc_));
        acc_ = 0;
        fill_ = 0;
    }

private:
    std::vector<unsigned char>& out_;
    uint32_t acc_ = 0;
    int fill_ = 0;
};

// The fixed code of a symbol from 0 to 287, in four ranges that each have their own code length.
// For example 65 goes out as 0x30 + 65 = 0x71 in 8 bits, and the end mark 256 as seven zero bits.
void putSymbol(BitWriter& bits, int symbol)
{
    if (symbol < 144)
        bits.putCode(0x30 + symbol, 8);
    else if (symbol < 256)
        bits.putCode(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        bits.putCode(symbol - 256, 7);
    else
        bits.putCode(0xC0 + symbol - 280, 8);
}

// Needs a length of 3 to 258 and a distance of 1 to 32768; anything smaller would run the searches
// off the front of the tables. Length 20 at distance 100 gives l = 12 (base 19), so symbol 269 and
// a 1 in 2 extra bits, then d = 13 (base 97) and a 3 in 5 extra bits.
void putMatch(BitWriter& bits, int length, int distance)
{
    // Searching from the top makes 258 take the last entry, which has no extra bits, and not the
    // one based at 227.
    int l = 28;
    while (LENGTH_BASE[l] > length)
        --l;
    putSymbol(bits, 257 + l);
    bits.put(uint32_t(length - LENGTH_BASE[l]), LENGTH_EXTRA[l]);
    int d = 29;
    while (DISTANCE_BASE[d] > distance)
        --d;
    bits.putCode(uint32_t(d), 5);
    bits.put(uint32_t(distance - DISTANCE_BASE[d]), DISTANCE_EXTRA[d]);
}

// Reads bits least significant first; past the end it reads zeros and
// remembers that it ran out, which the caller reports as a cut-short stream.
struct BitReader {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
    uint32_t acc = 0;
    int fill = 0;
    bool overrun = false;

    uint32_t bits(int count)
    {
        // Bytes are fetched only as needed, so fewer than 8 bits are left over after a call. With
        // at most 16 asked for in this code, acc never has to hold more than 23.
        while (fill < count) {
            uint32_t byte = 0;
            if (at < size)
                byte = data[at++];
            else
                overrun = true;
            acc |= byte << fill;
            fill += 8;
        }
        // For a count of 0 the mask is 0 and so is the result, so codes without extra bits need no
        // special case.
        const uint32_t value = acc & ((count == 32 ? 0u : 1u << count) - 1u);
        acc >>= count;
        fill -= count;
        return value;
    }
    // Drops the rest of a partly read byte. As less than a whole byte is ever left over, acc is
    // then empty and at is the index of the next unread byte.
    void toByte()
    {
        acc >>= fill % 8;
        fill -= fill % 8;
    }
};

// A canonical Huffman code as code lengths give it: the number of codes of
// each length and the symbols in code order.
struct Huffman {
    uint16_t count[16];
    uint16_t symbol[320];

    // False when the lengths over-fill the code space; an incomplete code is
    // allowed (a lone distance code is common), its unused codes fail when met.
    bool build(const uint8_t* lengths, int n)
    {
        for (int i = 0; i < 16; ++i)
            count[i] = 0;
        for (int i = 0; i < n; ++i)
            ++count[lengths[i]];
        // Length 0 means the symbol is not used, so it must not count as a code.
        count[0] = 0;
        // left is the number of codes still free at each length: it doubles with each added bit
        // and loses those taken. Lengths 1, 2, 2 give 1, then 0, a full code; three codes of
        // length 1 give -1 and are refused.
        int left = 1;
        for (int len = 1; len < 16; ++len) {
            left = left * 2 - count[len];
            if (left < 0)
                return false;
        }
        uint16_t offset[16];
        offset[1] = 0;
        for (int len = 1; len < 15; ++len)
            offset[len + 1] = static_cast<uint16_t>(offset[len] + count[len]);
        // Going through the symbols in rising order keeps those of equal length sorted, the order
        // in which canonical codes are handed out.
        for (int i = 0; i < n; ++i)
            if (lengths[i])
                symbol[offset[lengths[i]]++] = static_cast<uint16_t>(i);
        return true;
    }

    // The next symbol, or -1 for a code the lengths did not give.
    int decode(BitReader& in) const
    {
        // first is the lowest code of the current length and index the place of its symbol. With
        // lengths 1, 2, 2 and the bits 1, 0: the code 1 is past the single one-bit code, so index
        // becomes 1 and first 2; the code is then 2, and symbol[1 + 2 - 2] is symbol 1.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= static_cast<int>(in.bits(1));
            const int n = count[len];
            if (code - first < n)
                return symbol[index + code - first];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
            if (in.overrun)
                return -1;
        }
        return -1;
    }
};

// Returns false so that a caller can report and leave in one statement; error may be null.
bool fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

void deflateRaw(const unsigned char* data, size_t size, std::vector<unsigned char>& out)
{
    const size_t window = 32768;
    const int hashBits = 15;
    // head holds the latest position seen for each hash, and previous links a position to the one
    // before it with the same hash; -1 ends a chain.
    std::vector<long> head(size_t(1) << hashBits, -1);
    std::vector<long> previous(size, -1);
    // Reads three bytes, so i + 2 must be inside the data; both users check that first.
    auto hashAt = [&](size_t i) {
        return (uint32_t(data[i]) << 10 ^ uint32_t(data[i + 1]) << 5 ^ data[i + 2]) & ((1u << hashBits) - 1);
    };
    auto remember = [&](size_t i) {
        if (i + 2 < size) {
            const uint32_t h = hashAt(i);
            previous[i] = head[h];
            head[h] = long(i);
        }
    };
    BitWriter bits(out);
    bits.put(1, 1); // the last block
    bits.put(1, 2); // fixed codes
    // Empty input skips the loop and still gives a valid stream, the header and the end mark: the
    // bytes 03 00.
    size_t i = 0;
    while (i < size) {
        int bestLength = 0;
        size_t bestDistance = 0;
        if (i + 2 < size) {
            long candidate = head[hashAt(i)];
            // The chain runs from near to far, so the first candidate outside the window ends the
            // search. The limit of 64 tries bounds the time spent on very repetitive data.
            for (int tries = 0; candidate >= 0 && tries < 64 && i - size_t(candidate) <= window; ++tries) {
                const size_t c = size_t(candidate);
                int length = 0;
                // Counted from the first byte because different bytes can share a hash. The match
                // may run past i into the bytes it describes: "aaaaa" becomes one literal and a
                // match of length 4 at distance 1.
                while (length < 258 && i + size_t(length) < size &&
                       data[c + size_t(length)] == data[i + size_t(length)])
                    ++length;
                // Only a longer match replaces the best one, so among equals the nearest stays,
                // which never needs more distance bits.
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = i - c;
                }
                candidate = previous[c];
            }
        }
        if (bestLength >= 3) {
            putMatch(bits, bestLength, int(bestDistance));
            // Positions inside the match are remembered too, so later matches can start there.
            // This comes after the search, or a position would find itself at distance 0.
            for (int k = 0; k < bestLength; ++k)
                remember(i + size_t(k));
            i += size_t(bestLength);
        } else {
            putSymbol(bits, data[i]);
            remember(i);
            ++i;
        }
    }
    putSymbol(bits, 256);
    bits.flush();
}

bool inflateRaw(const unsigned char* data, size_t size, size_t maxSize, std::vector<unsigned char>& out,
                std::string* error)
{
    BitReader in{data, size};
    // The size limit and the back-references count from here, so bytes already in out are neither
    // charged nor reachable. After a failure, out keeps what was appended until then.
    const size_t start = out.size();
    static Huffman fixedLengths, fixedDistances;
    static bool fixedBuilt = false;
    if (!fixedBuilt) {
        uint8_t lengths[320];
        // Symbols 286 and 287 stand for no length but are needed to give the other codes their
        // right values; they are refused further down when met.
        for (int i = 0; i < 288; ++i)
            lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        fixedLengths.build(lengths, 288);
        for (int i = 0; i < 30; ++i)
            lengths[i] = 5;
        fixedDistances.build(lengths, 30);
        fixedBuilt = true;
    }
    bool last = false;
    while (!last) {
        last = in.bits(1) != 0;
        const uint32_t type = in.bits(2);
        if (in.overrun)
            return fail(error, "cut short");
        if (type == 0) {
            in.toByte();
            const uint32_t length = in.bits(16);
            const uint32_t check = in.bits(16);
            if (in.overrun)
                return fail(error, "cut short");
            // The second number is the first with its 16 bits inverted: a length of 5 comes with
            // 0xFFFA.
            if ((length ^ 0xFFFFu) != check)
                return fail(error, "a stored block's length does not match its check");
            if (in.at + length > size)
                return fail(error, "cut short");
            if (out.size() - start + length > maxSize)
                return fail(error, "too large");
            // The copy bypasses the bit reader, which works because toByte and two 16-bit reads
            // leave acc empty. at has to be moved on by hand afterwards.
            out.insert(out.end(), data + in.at, data + in.at + length);
            in.at += length;
            continue;
        }
        if (type == 3)
            return fail(error, "a block of an unknown kind");
        Huffman dynamicLengths, dynamicDistances;
        const Huffman* lengthCode = &fixedLengths;
        const Huffman* distanceCode = &fixedDistances;
        if (type == 2) {
            const int literals = static_cast<int>(in.bits(5)) + 257;
            const int distances = static_cast<int>(in.bits(5)) + 1;
            const int codeLengths = static_cast<int>(in.bits(4)) + 4;
            if (literals > 286 || distances > 30)
                return fail(error, "a block with too many codes");
            static const uint8_t ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
            uint8_t lengths[320] = {};
            for (int i = 0; i < codeLengths; ++i)
                lengths[ORDER[i]] = static_cast<uint8_t>(in.bits(3));
            Huffman lengthLengths;
            if (!lengthLengths.build(lengths, 19))
                return fail(error, "a damaged code table");
            // The literal and distance lengths are read as one run, since a repeat may cross from
            // one set into the other. At most 286 + 30 = 316 entries are used.
            uint8_t all[320] = {};
            int n = 0;
            while (n < literals + distances) {
                const int symbol = lengthLengths.decode(in);
                if (symbol < 0 || in.overrun)
                    return fail(error, in.overrun ? "cut short" : "a damaged code table");
                if (symbol < 16) {
                    all[n++] = static_cast<uint8_t>(symbol);
                    continue;
                }
                int repeat = 0;
                uint8_t value = 0;
                // 16 repeats the previous length 3 to 6 times, 17 gives 3 to 10 zeros and 18 gives
                // 11 to 138 zeros.
                if (symbol == 16) {
                    if (n == 0)
                        return fail(error, "a damaged code table");
                    value = all[n - 1];
                    repeat = 3 + static_cast<int>(in.bits(2));
                } else if (symbol == 17) {
                    repeat = 3 + static_cast<int>(in.bits(3));
                } else {
                    repeat = 11 + static_cast<int>(in.bits(7));
                }
                if (n + repeat > literals + distances)
                    return fail(error, "a damaged code table");
                while (repeat--)
                    all[n++] = value;
            }
            // Without a code for 256 the block could never end properly.
            if (all[256] == 0)
                return fail(error, "a code table without an end of block");
            if (!dynamicLengths.build(all, literals) || !dynamicDistances.build(all + literals, distances))
                return fail(error, "a damaged code table");
            lengthCode = &dynamicLengths;
            distanceCode = &dynamicDistances;
        }
        for (;;) {
            const int symbol = lengthCode->decode(in);
            // Checked before the symbol is used, because the zeros read past the end can form a
            // valid code.
            if (in.overrun)
                return fail(error, "cut short");
            if (symbol < 0)
                return fail(error, "a code that is not in the table");
            if (symbol == 256)
                break;
            if (symbol < 256) {
                if (out.size() - start >= maxSize)
                    return fail(error, "too large");
                out.push_back(static_cast<unsigned char>(symbol));
                continue;
            }
            const int l = symbol - 257;
            if (l >= 29)
                return fail(error, "a length that does not exist");
            const size_t length = static_cast<size_t>(LENGTH_BASE[l]) + in.bits(LENGTH_EXTRA[l]);
            const int d = distanceCode->decode(in);
            if (in.overrun)
                return fail(error, "cut short");
            if (d < 0 || d >= 30)
                return fail(error, "a distance that does not exist");
            const size_t distance = static_cast<size_t>(DISTANCE_BASE[d]) + in.bits(DISTANCE_EXTRA[d]);
            if (in.overrun)
                return fail(error, "cut short");
            // Keeps the copy below from reaching before this call's own output.
            if (distance > out.size() - start)
                return fail(error, "a distance before the start");
            if (out.size() - start + length > maxSize)
                return fail(error, "too large");
            // Copied byte by byte because the source may overlap what is being written: distance 1
            // and length 4 repeat the last byte four times. out grows with each step, so the
            // source position moves along.
            for (size_t k = 0; k < length; ++k)
                out.push_back(out[out.size() - distance]);
        }
    }
    // The stream ends with its last block: whole bytes after it are not ours.
    in.toByte();
    if (in.at < size)
        return fail(error, "bytes after the end");
    return true;
}
