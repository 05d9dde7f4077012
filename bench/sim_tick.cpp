// Ticks of a full computer-vs-computer match (both teams deciding, with
// the test data's defence weights so that Rammets, special tackles and
// dodges come up, the seeker race once the bar fills), alone and followed
// by the state checksum as online play takes it. A tick has 41.7 ms; a 10-minute match
// is 14,400 ticks, which must take under 1 s without the checksum.
#include <benchmark/benchmark.h>

#include "testing/formotion_writer.hpp"
#include "testing/match_console.hpp"
#include "testing/trail_builder.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_sim/world.hpp"

namespace {

zvk_sim::world::Match tossed() {
    zvk_sim::world::Match m(zvk_testing::match_console(true), 2024);
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.use_spline(zvk_testing::trail_course());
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
    state.SetLabel(with_checksum ? "goal: none, for comparison" : "goal: < 69 us a tick (1 s a match)");
}
BENCHMARK(BM_MatchTick)->Arg(0)->Arg(1)->ArgNames({"checksum"})->Unit(benchmark::kMicrosecond);

void BM_FullMatch(benchmark::State& state) {
    const zvk_sim::world::Match start = tossed();
    for (auto _ : state) {
        zvk_sim::world::Match m = start;
        for (int i = 0; i < 14400; ++i) m.step();
        benchmark::DoNotOptimize(m.checksum());
    }
    state.SetLabel("goal: < 1000 ms");
}
BENCHMARK(BM_FullMatch)->Unit(benchmark::kMillisecond);

}  // namespace
