// Instructions per second of the script machine on a tight loop of
// arithmetic, local loads and stores, branches and script calls. The step
// limit of one host call (5,000,000) has to fit well inside one 41.7 ms
// frame; the goal is at least 500 M instructions/s.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
    state.SetLabel("goal: at least 500 M instructions/s");
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

// Loading and linking one object of 32,000 functions, each also imported by
// name. Both stay linear in the functions: the goal is at most 100 ms.
void BM_LoadAndLinkManyFunctions(benchmark::State& state) {
    constexpr std::uint32_t n = 32000;
    zvk_testing::vso::Assembler a;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::string name = "f" + std::to_string(i);
        a.import(name);
        a.func(name).enter(0, 0).cnsti(static_cast<std::int32_t>(i)).op(zvk_testing::vso::Op::RETI).end();
    }
    const std::vector<std::uint8_t> bytes = a.bytes();
    zvk_vrell::vm::TableHost host;
    for (auto _ : state) {
        zvk_vrell::vm::Vm vm;
        if (!vm.load("many.vso", bytes)) {
            state.SkipWithError("load failed");
            return;
        }
        vm.link(host);
        benchmark::DoNotOptimize(vm.scripts[0].imports.data());
    }
    state.SetLabel("goal: at most 100 ms");
}
BENCHMARK(BM_LoadAndLinkManyFunctions)->Unit(benchmark::kMillisecond);

}  // namespace
