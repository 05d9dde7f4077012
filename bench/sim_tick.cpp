// Ticks of a full computer-vs-computer match (both teams deciding, with
// the test data's defence weights so that Rammets, special tackles and
// dodges come up, the seeker race once the bar fills), alone and followed
// by the state checksum as online play takes it. A tick has 41.7 ms; a
// 10-minute match is 14,400 ticks, which must take under 1 s without the
// checksum. A challenge tick, each kind played to its end by its pad
// script, has the same goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "testing/challenge_play.hpp"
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

using zvk_sim::challenge::Phase;

bool over(const zvk_sim::challenge::Challenge& c) { return c.phase == Phase::Done || c.phase == Phase::TimedOut; }

// Owner ticks of one challenge from its start; the label names how the
// whole run ends and its last checksum, for comparing two builds.
void BM_ChallengeTick(benchmark::State& state) {
    const auto kind = static_cast<std::int32_t>(state.range(0));
    const bool with_checksum = state.range(1) != 0;
    zvk_sim::world::Match start = zvk_testing::challenge_match(kind, 7);
    zvk_sim::challenge::Challenge fresh(kind);
    fresh.start(start);

    zvk_sim::world::Match m = start;
    zvk_sim::challenge::Challenge c = fresh;
    std::uint64_t t = 0;
    while (!over(c) && t < 100000) zvk_testing::owner_tick(m, c, t++);
    char label[160];
    std::snprintf(label, sizeof label, "%s after %llu ticks, last checksum %016llx; goal: %s", zvk_sim::challenge::name(c.phase),
                  static_cast<unsigned long long>(t), static_cast<unsigned long long>(m.checksum()),
                  with_checksum ? "none, for comparison" : "< 69 us a tick (1 s a match)");

    m = start;
    c = fresh;
    t = 0;
    for (auto _ : state) {
        if (over(c)) {
            state.PauseTiming();
            m = start;
            c = fresh;
            t = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(zvk_testing::owner_tick(m, c, t++));
        if (with_checksum) benchmark::DoNotOptimize(m.checksum());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(label);
}
BENCHMARK(BM_ChallengeTick)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6}, {0, 1}})
    ->ArgNames({"kind", "checksum"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
