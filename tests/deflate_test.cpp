// The deflate reader and writer of run files and links: streams other
// deflaters write, round trips of every kind of input, and damaged streams
// refused with a reason and without reading past their end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "level/deflate.h"

namespace {

std::vector<unsigned char> fromHex(const char* hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

std::string inflateText(const std::vector<unsigned char>& packed, size_t most, bool* ok, std::string* why)
{
    std::vector<unsigned char> out;
    *ok = inflateRaw(packed.data(), packed.size(), most, out, why);
    return std::string(out.begin(), out.end());
}

// What another deflater (zlib, as the browser's CompressionStream is)
// makes: a block with its own code tables, a stored block and a fixed one.
const char* const RANDOM_FLOOR =
    "__._=_____o_#<_>___~\n__#___=___________<_\n__#___~______>______\no__oo_____#_<~_#>_=_\n"
    "____=_._._=_>___~___\n.____<________o___<#\n____=~___o___>_~__~_\n__~__=_.=o_o__o#__#<\n"
    "_o___o_.<.___>___<_o\n____>_o<___=_.____~_\n_=__._.___o__~_>.~_<\n____>=____o_______o_\n"
    "@45@Random floor\n";
const char* const RANDOM_FLOOR_DYNAMIC =
    "358e3b0e425108447b5661727b2aedb8e4adc10d4c4c8cd5531217c0dae5270d0c99c3003036b20c4ba03138012b7aafbb04"
    "b3f4d6da8d2c38ab71411c4b832214cc75598721ee3353c9c86aa78fd6347ae25efcb65c5ba42ea172185878d20546fd89c9"
    "e4a1f1f89b4b596a6587b473ff93bbd371bd1df7c7e769efcbeb34fbd20f";

TEST(Deflate, ReadsWhatOtherDeflatersWrite)
{
    struct Case {
        const char* name;
        const char* packed;
        std::string text;
    } cases[] = {
        {"own code tables", RANDOM_FLOOR_DYNAMIC, RANDOM_FLOOR},
        {"stored", "010c00f3ff73746f726564206279746573", "stored bytes"},
        {"fixed codes", "4b4c4a4e44420a699915a92900", "abcabcabcabcabc fixed"},
        // A stored block that is not the last: the next block starts at the
        // byte after its last.
        {"stored, then fixed codes", "000500faff66697273745328c948cd5348cbac484d819000", "first then fixed fixed"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        std::string why;
        EXPECT_EQ(inflateText(fromHex(c.packed), 1 << 20, &ok, &why), c.text) << c.name;
        EXPECT_TRUE(ok) << c.name << ": " << why;
    }
}

TEST(Deflate, PacksAndUnpacksEveryKindOfInput)
{
    std::vector<std::string> inputs = {"", "x", "abcabcabcabc", std::string(100000, '_'), RANDOM_FLOOR};
    std::string noise;
    std::uint32_t seed = 99;
    for (int i = 0; i < 70000; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(seed >> 24));
    }
    inputs.push_back(noise);
    // Matches reaching back the whole window and of every length.
    std::string far = noise.substr(0, 33000) + noise.substr(0, 300) + noise.substr(10, 258) + "end";
    inputs.push_back(far);
    for (const std::string& in : inputs) {
        std::vector<unsigned char> packed;
        deflateRaw(reinterpret_cast<const unsigned char*>(in.data()), in.size(), packed);
        bool ok = false;
        std::string why;
        EXPECT_EQ(inflateText(packed, in.size(), &ok, &why), in) << in.size() << " bytes";
        EXPECT_TRUE(ok) << why;
        if (in == std::string(100000, '_')) {
            EXPECT_LT(packed.size(), in.size() / 2) << "repeats are packed";
        }
    }
}

TEST(Deflate, RefusesDamagedStreams)
{
    const std::vector<unsigned char> good = fromHex(RANDOM_FLOOR_DYNAMIC);
    struct Case {
        const char* name;
        std::vector<unsigned char> packed;
        size_t most;
        const char* why;
    } cases[] = {
        {"empty", {}, 1000, "cut short"},
        {"cut short", std::vector<unsigned char>(good.begin(), good.end() - 5), 1000, "cut short"},
        {"too large", good, 100, "too large"},
        {"block kind 3", {0x07}, 1000, "a block of an unknown kind"},
        {"stored length check", fromHex("010c00f3fe73746f726564206279746573"), 1000, "does not match"},
        {"stored cut short", fromHex("010c00f3ff7374"), 1000, "cut short"},
        {"stored cut in its length", fromHex("010c"), 1000, "cut short"},
        {"stored too large", fromHex("010c00f3ff73746f726564206279746573"), 11, "too large"},
        {"bytes after a stored block", fromHex("010c00f3ff73746f72656420627974657300"), 1000, "bytes after the end"},
        {"bytes after the end", fromHex("4b4c4a4e44420a699915a9290000"), 1000, "bytes after the end"},
        // Fixed codes: a match 1 back with nothing before it.
        {"distance before the start", fromHex("0302"), 1000, "distance before the start"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> out;
        std::string why;
        EXPECT_FALSE(inflateRaw(c.packed.data(), c.packed.size(), c.most, out, &why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
    // Every cut of a good stream fails, none reads past its end.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(n));
        std::vector<unsigned char> out;
        EXPECT_FALSE(inflateRaw(cut.data(), cut.size(), 1000, out, nullptr)) << n;
    }
}

} // namespace
