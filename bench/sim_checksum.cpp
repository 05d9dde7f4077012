// The state checksum of a fresh match after its toss, as online play takes
// it every tick.
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/thread_clock.hpp"
#include "testing/formotion_writer.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_sim/text_writer.hpp"
#include "zvk_sim/world.hpp"

namespace {

using zvk_bench::median;
using zvk_bench::thread_seconds;

// Each iteration plays one tick, takes its checksum with a memo kept from
// tick to tick as online play does, and hashes the same
// state's text, built beforehand, with plain FNV-1a: the floor, since the
// hash is one serial chain over those bytes. Medians of the thread's CPU
// time. The checksum hides its number formatting beside that chain in the
// core's spare width, which load on the machine takes away first: a loaded
// machine reads a higher ratio than an idle one.
void BM_ChecksumAgainstFloor(benchmark::State& state) {
    const zvk_sim::console::Console console;
    zvk_sim::world::Match start(console, 2024);
    start.use_formotions(zvk_testing::sample_formotion_db());
    start.start_toss();
    zvk_sim::world::Match m = start;
    zvk_sim::text::NumberMemo memo;
    std::vector<double> tick, sum, floor;
    double bytes = 0;
    for (auto _ : state) {
        if (m.tick >= 14400) m = start;
        const double t0 = thread_seconds();
        m.step();
        const double t1 = thread_seconds();
        const std::uint64_t h = m.checksum(memo);
        const double t2 = thread_seconds();
        const std::string text = m.state_text();
        const double t3 = thread_seconds();
        const std::uint64_t f = zvk_sim::text::fnv1a(text);
        const double t4 = thread_seconds();
        if (h != f) state.SkipWithError("checksum differs from the hash of the state text");
        benchmark::DoNotOptimize(f);
        tick.push_back(t1 - t0);
        sum.push_back(t2 - t1);
        floor.push_back(t4 - t3);
        bytes += static_cast<double>(text.size());
    }
    const double s = median(sum), fl = median(floor);
    state.counters["bytes/tick"] = bytes / static_cast<double>(state.iterations());
    state.counters["tick_us"] = median(tick) * 1e6;
    state.counters["checksum_us"] = s * 1e6;
    state.counters["floor_us"] = fl * 1e6;
    state.counters["x_floor"] = s / fl;
    state.counters["x_floor_goal"] = 1.3;
}
BENCHMARK(BM_ChecksumAgainstFloor)->Unit(benchmark::kMicrosecond);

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
