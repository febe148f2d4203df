// Every file of the fuzzer's corpus (the shipped levels, the hostile seeds and
// each input a fuzzing run ever found a fault with) goes once through the
// fuzz target itself: read, put into play, rolled over and drawn. Under the
// sanitizers any read or write outside the board or the screen, any integer
// overflow and any leak fails the test, which names the file it was on.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define LEVEL_FUZZ_DRAW_EVERY_BOARD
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

// One test over all files, so a file added to the corpus is run without the
// test list being discovered again.
TEST(Corpus, EveryFilePlaysAndDrawsWithoutFault)
{
    const std::vector<std::string> names = corpusFiles();
    for (const char* seed : {"empty", "lone-lf", "first-line-100000", "rows-5000", "time-huge", "crlf", "cr",
                             "shipped-level0"})
        EXPECT_NE(std::find(names.begin(), names.end(), seed), names.end()) << seed << " is missing";
    for (const std::string& name : names) {
        // A sanitizer report ends the process at once; this line says which file did it.
        std::fprintf(stderr, "corpus file %s\n", name.c_str());
        std::ifstream file(corpusFolder + "/" + name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        // Only the start-up tables stay; the level's arrays are gone.
        EXPECT_EQ(game.tiles, nullptr) << name;
        EXPECT_EQ(game.coins, nullptr) << name;
    }
}

} // namespace
