// One front-end frame of the synthetic front end and its draw, with the
// menu screen up and 2,000 objects on it (the shared background layer's
// and the menu layer's). Goal at most 4 ms, a tenth of the 41.7 ms frame.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "testing/fe_run.hpp"

namespace {

namespace run = zvk_testing::fe_run;

constexpr std::size_t kBackground = 3, kMenu = 4, kObjects = 2000;

void BM_FrontEndFrame(benchmark::State& state) {
    zvk_testing::fe_front::Options options;
    options.extra_sprites = kObjects - kBackground - kMenu;
    auto r = run::start(zvk_testing::fe_front::build(options));
    if (!r) std::abort();
    // Up to Menu, as the tour goes.
    for (std::size_t f = 0; f < 7; ++f) r->frame(run::kTour[f]);
    if (r->manager.current != std::optional<std::size_t>(1)) std::abort();
    std::size_t sprites = 0;
    for (auto _ : state) {
        const auto list = r->frame();
        sprites = list.sprites.size();
        benchmark::DoNotOptimize(list.sprites.data());
    }
    state.counters["sprites"] = static_cast<double>(sprites);
    state.SetLabel("goal: at most 4000 us per frame and draw of a screen of 2,000 objects");
}
BENCHMARK(BM_FrontEndFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
