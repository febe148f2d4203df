// The desktop's present: the drawn 320x240 frame scaled by whole pixels into
// a window surface, as every frame pays it at scale N (2: 640x480, 3:
// 960x720, 4: 1280x960, the default on a 1920x1080 desktop). Compare with
// frame/playing/levelN, the frame it presents.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SDL.h"
#include "app/desktop_scale.h"
#include "game/game.h"

namespace {

void present(benchmark::State& state, int scale)
{
    // The frame is whatever the last frame benchmark drew into the screen.
    SDL_Surface* window = SDL_CreateRGBSurface(SDL_SWSURFACE, 320 * scale, 240 * scale, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (!window || !game.screen) {
        state.SkipWithError("no surface");
        return;
    }
    for (auto _ : state) {
        scaleFrame(game.screen, window, scale, 0, 0);
        benchmark::DoNotOptimize(window->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * window->pitch * window->h);
    SDL_FreeSurface(window);
}

const bool registered = [] {
    for (int scale : {2, 3, 4})
        benchmark::RegisterBenchmark(("present/scale" + std::to_string(scale)).c_str(), present, scale)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min",
                                [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    return true;
}();

} // namespace
