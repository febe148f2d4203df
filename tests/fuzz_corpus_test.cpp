// Every file of the fuzzer's corpus (the shipped levels, the hostile seeds and
// each input a fuzzing run ever found a fault with), and every level in data/
// as it is now, goes once through the fuzz target itself: read, put into
// play, rolled over and drawn. Under the sanitizers any read or write outside
// the board or the screen, any integer overflow and any leak fails the test,
// which names the file it was on.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define LEVEL_FUZZ_DRAW_EVERY_BOARD
#include "../fuzz/level_fuzz.cpp"
#include "game/cells.h"

namespace {

const std::string corpusFolder = ROLLAWAY_SOURCE_DIR "/fuzz/corpus";

const std::string dataFolder = ROLLAWAY_SOURCE_DIR "/data";

// The files of `folder` whose names start with `prefix`, as paths, in order.
std::vector<std::string> filesIn(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> paths;
    if (DIR* entries = opendir(folder.c_str())) {
        while (dirent* entry = readdir(entries)) {
            const std::string name = entry->d_name;
            if (name[0] != '.' && name.compare(0, prefix.size(), prefix) == 0)
                paths.push_back(folder + "/" + name);
        }
        closedir(entries);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// One test over all files, so a file added to the corpus is run without the
// test list being discovered again.
TEST(Corpus, EveryFilePlaysAndDrawsWithoutFault)
{
    std::vector<std::string> names = filesIn(corpusFolder, "");
    for (const char* seed :
         {"empty", "lone-lf", "first-line-100000", "rows-5000", "time-huge", "crlf", "cr", "shipped-level0"})
        EXPECT_NE(std::find(names.begin(), names.end(), corpusFolder + "/" + seed), names.end())
            << seed << " is missing";
    // The shipped levels as they are now, also those newer than the corpus.
    for (const std::string& level : filesIn(dataFolder, "level"))
        names.push_back(level);
    for (const std::string& name : names) {
        // A sanitizer report ends the process at once; this line says which file did it.
        std::fprintf(stderr, "corpus file %s\n", name.c_str());
        std::ifstream file(name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        // Only the start-up tables stay; the level's arrays are gone.
        EXPECT_EQ(game.tiles, nullptr) << name;
        EXPECT_EQ(game.coins, nullptr) << name;
    }
}

// The fuzzer's dictionary offers every cell character, so that a new kind
// of cell is fuzzed from its first day.
TEST(Corpus, DictionaryHoldsEveryCellCharacter)
{
    std::ifstream file(ROLLAWAY_SOURCE_DIR "/fuzz/level.dict");
    ASSERT_TRUE(file);
    const std::string dict((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const CellKind& kind : CELL_KINDS)
        EXPECT_NE(dict.find(std::string("\n\"") + kind.character + "\"\n"), std::string::npos)
            << "fuzz/level.dict has no line \"" << kind.character << "\" for the " << kind.name;
}

} // namespace
