// The studio's Tuning tab checks the open script on every frame through a
// fresh console with the whole table: here a script of 300 lines, each
// setting an entry to its default as the tab's registry adds them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_sim/console.hpp"

namespace {

using namespace zvk_sim::console;

std::string tuning_bench_script(std::size_t lines) {
    std::string out;
    std::size_t written = 0;
    while (written < lines) {
        for (const Def& def : table()) {
            if (written == lines) break;
            if (def.scope == Scope::Ignored || def.types.empty() || def.logged) continue;
            if (def.name.find('?') != std::string_view::npos) continue;
            out += std::string(def.name) + " " + zvk_core::display(def.defaults[0]) + "\n";
            ++written;
        }
    }
    return out;
}

void BM_TuningTabCheck(benchmark::State& state) {
    const std::string script = tuning_bench_script(300);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(script.data()), script.size());
    for (auto _ : state) {
        Console console;
        auto errors = console.run_script(bytes);
        benchmark::DoNotOptimize(errors.data());
    }
    state.SetLabel("goal: under 1 ms per frame's check");
}
BENCHMARK(BM_TuningTabCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
