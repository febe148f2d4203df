// The digest that names a level's records: the standard's known answers,
// and inputs around the 55/56/64-byte edges where the padding takes a
// second block.
#include <gtest/gtest.h>

#include <string>

#include "level/sha256.h"

namespace {

struct Known {
    std::string input;
    const char* digest;
};

TEST(Sha256, GivesTheStandardsKnownAnswers)
{
    // clang-format off
    const Known cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    // clang-format on
    for (const Known& known : cases)
        EXPECT_EQ(sha256Hex(known.input.data(), known.input.size()), known.digest) << known.input.size() << " bytes";
}

TEST(Sha256, HexIsTheDigestInLowercase)
{
    unsigned char digest[32];
    sha256("abc", 3, digest);
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[31], 0xad);
    const std::string hex = sha256Hex("abc", 3);
    EXPECT_EQ(hex.size(), 64u);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// Lengths where the tail fits one block and where it needs two: each length
// gives a digest of its own (a padding that ignored the length, or wrote it
// into the wrong block, would repeat one).
TEST(Sha256, EveryLengthAroundTheBlockEdgeGivesItsOwnDigest)
{
    const std::string zeros(130, '\0');
    std::string previous;
    for (size_t n : {0, 1, 54, 55, 56, 57, 63, 64, 65, 119, 120, 128}) {
        const std::string hex = sha256Hex(zeros.data(), n);
        EXPECT_NE(hex, previous) << n;
        previous = hex;
    }
    // Known answers past the one-block tail.
    const std::string a55(55, 'a'), a56(56, 'a'), a64(64, 'a');
    EXPECT_EQ(sha256Hex(a55.data(), 55), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    EXPECT_EQ(sha256Hex(a56.data(), 56), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
    EXPECT_EQ(sha256Hex(a64.data(), 64), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

} // namespace
