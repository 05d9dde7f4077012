// The state checksum of a fresh match after its toss, as online play takes
// it every tick.
#include <benchmark/benchmark.h>

#include "zvk_sim/console.hpp"
#include "zvk_sim/world.hpp"

namespace {

void BM_MatchChecksum(benchmark::State& state) {
    const zvk_sim::console::Console console;
    zvk_sim::world::Match match(console, 12345);
    match.start_toss();
    for (auto _ : state) benchmark::DoNotOptimize(match.checksum());
}
BENCHMARK(BM_MatchChecksum)->Unit(benchmark::kMicrosecond);

void BM_MatchStateText(benchmark::State& state) {
    const zvk_sim::console::Console console;
    const zvk_sim::world::Match match(console, 12345);
    for (auto _ : state) benchmark::DoNotOptimize(match.state_text());
}
BENCHMARK(BM_MatchStateText)->Unit(benchmark::kMicrosecond);

}  // namespace
