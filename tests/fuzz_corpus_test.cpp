// Every file of the fuzzer's corpus (the shipped levels, the hostile seeds and
// each input a fuzzing run ever found a fault with) goes once through the
// fuzz target itself: read, put into play, rolled over and drawn. Under the
// sanitizers any read or write outside the board or the screen, any integer
// overflow and any leak fails the file's own test.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzz/level_fuzz.cpp"

namespace {

const std::string corpusFolder = ROLLAWAY_SOURCE_DIR "/fuzz/corpus";

std::vector<std::string> corpusFiles()
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(corpusFolder.c_str())) {
        while (dirent* entry = readdir(folder)) {
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        }
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, PlaysAndDrawsWithoutFault)
{
    std::ifstream file(corpusFolder + "/" + GetParam(), std::ios::binary);
    ASSERT_TRUE(file) << GetParam();
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    // Only the start-up tables stay; the level's arrays are gone.
    EXPECT_EQ(game.tiles, nullptr);
    EXPECT_EQ(game.coins, nullptr);
}

// Test names may hold only letters, digits and "_".
std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(corpusFiles()), testName);

TEST(CorpusFolder, HoldsTheHostileSeeds)
{
    const std::vector<std::string> names = corpusFiles();
    for (const char* seed : {"empty", "lone-lf", "first-line-100000", "rows-5000", "time-huge", "crlf", "cr"})
        EXPECT_NE(std::find(names.begin(), names.end(), seed), names.end()) << seed;
}

} // namespace
