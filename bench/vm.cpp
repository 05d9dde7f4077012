// Instructions per second of the script machine on a tight loop of
// arithmetic, local loads and stores, branches and script calls. The step
// limit of one host call (5,000,000) has to fit well inside one 41.7 ms
// frame, so the goal is at least 150 M instructions/s.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/table_host.hpp"
#include "zvk_vrell/vm.hpp"

namespace {

// bench(n): the sum of twice(i) + i % 7 for i below n, with every value in
// a local.
constexpr const char* kLoop = R"(
.func bench
    ENTER 8 4
    ADDRL 0
    CNSTI4 0
    ASGNI4
    ADDRL 4
    CNSTI4 0
    ASGNI4
loop:
    ADDRL 4
    ADDRL 4
    INDIRI4
    ADDRL 0
    INDIRI4
    ARGI
    ADDRG twice
    CALLI
    ADDI
    ADDRL 0
    INDIRI4
    CNSTI4 7
    MODI
    ADDI
    ASGNI4
    ADDRL 0
    ADDRL 0
    INDIRI4
    CNSTI4 1
    ADDI
    ASGNI4
    ADDRL 0
    INDIRI4
    ADDRF 0
    INDIRI4
    LTI loop
    ADDRL 4
    INDIRI4
    RETI
    END
.func twice
    ENTER 0 0
    ADDRF 0
    INDIRI4
    CNSTI4 1
    LSHI
    RETI
    END
)";

void BM_ScriptLoop(benchmark::State& state) {
    auto object = zvk_testing::vso::assemble(kLoop);
    if (!object) {
        state.SkipWithError(object.error().c_str());
        return;
    }
    zvk_vrell::vm::Vm vm;
    zvk_vrell::vm::TableHost host;
    if (!vm.load("bench.vso", object->bytes)) {
        state.SkipWithError("load failed");
        return;
    }
    vm.link(host);
    const std::uint32_t hash = zvk_formats::flow::name_hash("bench");
    const std::uint32_t n = 150000;  // about 4.4 M steps, inside one call's limit
    std::uint64_t steps = 0;
    for (auto _ : state) {
        auto r = vm.execute(host, 0, hash, {&n, 1});
        if (!r) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
        benchmark::DoNotOptimize(*r);
        steps += vm.steps;
    }
    state.counters["instructions"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

}  // namespace
