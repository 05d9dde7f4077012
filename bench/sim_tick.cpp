// Ticks of a headless match, alone and followed by the state checksum as
// online play takes it. A tick has 41.7 ms; a 10-minute match is 14,400.
#include <benchmark/benchmark.h>

#include "testing/formotion_writer.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_sim/world.hpp"

namespace {

zvk_sim::world::Match tossed() {
    const zvk_sim::console::Console console;
    zvk_sim::world::Match m(console, 2024);
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.start_toss();
    return m;
}

void BM_MatchTick(benchmark::State& state) {
    const bool with_checksum = state.range(0) != 0;
    const zvk_sim::world::Match start = tossed();
    zvk_sim::world::Match m = start;
    for (auto _ : state) {
        if (m.tick >= 14400) {
            state.PauseTiming();
            m = start;
            state.ResumeTiming();
        }
        m.step();
        if (with_checksum) benchmark::DoNotOptimize(m.checksum());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchTick)->Arg(0)->Arg(1)->ArgNames({"checksum"})->Unit(benchmark::kMicrosecond);

void BM_FullMatch(benchmark::State& state) {
    const zvk_sim::world::Match start = tossed();
    for (auto _ : state) {
        zvk_sim::world::Match m = start;
        for (int i = 0; i < 14400; ++i) m.step();
        benchmark::DoNotOptimize(m.checksum());
    }
}
BENCHMARK(BM_FullMatch)->Unit(benchmark::kMillisecond);

}  // namespace
