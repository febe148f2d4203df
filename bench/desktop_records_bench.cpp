// Records of 1,000 levels: reading the file's text, writing it, and the
// whole save the desktop makes (lock, read, merge, write, flush, rename).
// Each should stay far under 5 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "app/desktop_savefile.h"
#include "level/records.h"
#include "level/sha256.h"

namespace {

std::string thousandLevels()
{
    Records records;
    for (int n = 0; n < 1000; ++n) {
        Finish finish;
        const std::string name = "level" + std::to_string(n);
        finish.key = sha256Hex(name.data(), name.size());
        finish.title = "A level's title, of a usual length " + std::to_string(n);
        finish.ms = 1000 + n * 37;
        finish.score = 100 + n;
        finish.when = 1766300000 + n;
        finish.shippedLevel = n;
        addFinish(records, finish);
    }
    return writeRecords(records);
}

void recordsLoad1000(benchmark::State& state)
{
    const std::string text = thousandLevels();
    for (auto _ : state) {
        Records records;
        std::string problem;
        benchmark::DoNotOptimize(readRecords(text, records, problem));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(recordsLoad1000)->Unit(benchmark::kMillisecond);

void recordsWrite1000(benchmark::State& state)
{
    Records records;
    std::string problem;
    readRecords(thousandLevels(), records, problem);
    for (auto _ : state)
        benchmark::DoNotOptimize(writeRecords(records));
}
BENCHMARK(recordsWrite1000)->Unit(benchmark::kMillisecond);

// The save a finish makes, to a file in TMPDIR (or /tmp): under the lock,
// read the file, count the finish in, write it out atomically.
void recordsSave1000(benchmark::State& state)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/rollaway-bench-XXXXXX";
    if (!mkdtemp(&folder[0])) {
        state.SkipWithError("cannot make a folder");
        return;
    }
    const std::string path = folder + "/records";
    std::string error;
    saveFileAtomically(path, thousandLevels(), error);
    Finish finish;
    finish.key = std::string(64, 'f');
    finish.ms = 1234;
    for (auto _ : state) {
        const int lock = lockFile(folder + "/records.lock", error);
        std::string text;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                text.append(buffer, n);
            std::fclose(file);
        }
        Records records;
        std::string problem;
        readRecords(text, records, problem);
        addFinish(records, finish);
        if (!saveFileAtomically(path, writeRecords(records), error))
            state.SkipWithError(error.c_str());
        unlockFile(lock);
    }
    unlink(path.c_str());
    unlink((folder + "/records.lock").c_str());
    rmdir(folder.c_str());
}
BENCHMARK(recordsSave1000)->Unit(benchmark::kMillisecond);

} // namespace
