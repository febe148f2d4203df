// Every seed of the run fuzzer's corpus (kept runs of shipped levels and
// damaged ones) goes once through the fuzz target itself, under the test
// build's sanitizers, and so does each good seed cut short at every length.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzz/run_fuzz.cpp"

namespace {

TEST(RunCorpus, EveryFileIsReadOrRefusedWithoutFault)
{
    const std::string folder = ROLLAWAY_SOURCE_DIR "/fuzz/run-corpus";
    std::vector<std::string> names;
    if (DIR* entries = opendir(folder.c_str())) {
        while (dirent* entry = readdir(entries))
            if (entry->d_name[0] != '.')
                names.push_back(folder + "/" + entry->d_name);
        closedir(entries);
    }
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 4u);
    int good = 0;
    for (const std::string& name : names) {
        std::ifstream file(name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        EXPECT_EQ(LLVMFuzzerTestOneInput(data, bytes.size()), 0) << name;
        RunRecord run;
        if (!decodeRun(data, bytes.size(), run, nullptr))
            continue;
        ++good;
        EXPECT_EQ(runLevelProblem(run), "") << name;
        for (size_t n = 0; n < bytes.size(); ++n)
            EXPECT_EQ(LLVMFuzzerTestOneInput(data, n), 0);
    }
    EXPECT_GE(good, 3) << "the kept runs of shipped levels read";
}

} // namespace
