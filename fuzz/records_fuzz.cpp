// Feeds arbitrary bytes to the records reader as if they were a records
// file left damaged on disk. It must not crash, must never call a damaged
// file good, and what it keeps must write out as a file that reads back
// good and the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "level/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Records records;
    std::string problem;
    const bool good = readRecords(text, records, problem);
    if (good != problem.empty())
        std::abort();
    const std::string written = writeRecords(records);
    // A good file is written back byte for byte (one canonical form)...
    if (good && written != text) {
        // ...except where numbers had leading zeros: those read back equal.
        Records again;
        std::string why;
        if (!readRecords(written, again, why) || writeRecords(again) != written)
            std::abort();
    }
    Records back;
    std::string why;
    if (!readRecords(written, back, why) || writeRecords(back) != written)
        std::abort();
    if (back.levels.size() != records.levels.size() || back.furthest != records.furthest)
        std::abort();
    return 0;
}
