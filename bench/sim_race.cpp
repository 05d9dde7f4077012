// The seeker race of two computer seekers on the synthetic trail course,
// from its start to the catch. Goal: under 20 us per race tick, since it
// runs inside the match's 41.7 ms tick beside everything else.
#include <benchmark/benchmark.h>

#include "testing/trail_builder.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_sim/race.hpp"

namespace {

void BM_RaceToTheCatch(benchmark::State& state) {
    const zvk_sim::console::Console console;
    const auto rules = zvk_sim::race::RaceRules::from_console(console);
    auto start = zvk_sim::race::Race::make(zvk_testing::trail_course(), rules, 0x0101);
    for (auto& s : start.seekers) s.level = 1.0;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        zvk_sim::race::Race r = start;
        zvk_sim::rng::Rand rand{77};
        while (!r.caught && r.ticks < 100000) {
            r.whisket_tick(rules);
            r.seeker_tick(0, rand, rules);
            r.seeker_tick(1, rand, rules);
            r.collide();
            r.events.clear();
        }
        ticks += r.ticks;
        benchmark::DoNotOptimize(r.caught);
    }
    state.counters["time_per_tick"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("goal: under 20 us per race tick");
    state.counters["race_ticks"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaceToTheCatch)->Unit(benchmark::kMillisecond);

}  // namespace
