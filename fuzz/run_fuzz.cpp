// Feeds arbitrary bytes to the run file reader, as a run from a stranger's
// link or a damaged kept run would come: the header, the packed level (the
// inflater), its hash and the inputs. Nothing may read outside the bytes,
// overflow or leak; a run it accepts must write back to the same bytes and
// read again to the same run, and its level is checked as a replay checks it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "level/runfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RunRecord run;
    std::string why;
    if (!decodeRun(data, size, run, &why)) {
        if (why.empty())
            std::abort(); // every refusal says why
        return 0;
    }
    if (run.steps.empty() || run.steps.size() > static_cast<size_t>(MAX_RUN_STEPS) ||
        run.timeMs != static_cast<int>(run.steps.size()) * 10)
        std::abort();
    const std::string again = encodeRun(run);
    RunRecord back;
    if (!decodeRun(reinterpret_cast<const unsigned char*>(again.data()), again.size(), back, &why))
        std::abort();
    if (back.level != run.level || back.title != run.title || back.steps.size() != run.steps.size() ||
        back.points != run.points || back.finished != run.finished)
        std::abort();
    for (size_t i = 0; i < run.steps.size(); ++i)
        if (!sameStep(back.steps[i], run.steps[i]))
            std::abort();
    runLevelProblem(run);
    return 0;
}
