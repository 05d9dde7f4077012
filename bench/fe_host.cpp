// Native calls through the front-end host: an assembled script reads a
// data-store entry 1,000,000 times, each read a native call that the host
// finds by one hash lookup. The goal is at most 200 ns per call, the
// script's own loop included.

#include <benchmark/benchmark.h>

#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/vm.hpp"

namespace {

constexpr const char* kLoop = R"(
.func bench
    ENTER 4 8
    ADDRL 0
    CNSTI4 0
    ASGNI4
loop:
    CNSTI4 0xABCD
    ARGI
    CNSTI4 1
    ARGI
    ADDRG @DataStore_GetU32
    CALLV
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
    RETV
    END
)";

// Runs the loop 1,000,000 times per iteration against `host`; `setup` may
// call natives first.
template <class Setup>
void run_loop(benchmark::State& state, zvk_vrell::vm::Host& host, Setup setup) {
    auto object = zvk_testing::vso::assemble(kLoop);
    zvk_vrell::vm::Vm vm;
    if (!object || !vm.load("bench.vso", object->bytes)) {
        state.SkipWithError("load failed");
        return;
    }
    vm.link(host);
    vm.step_limit = 0;
    if (!setup(vm)) {
        state.SkipWithError("setup failed");
        return;
    }
    const std::uint32_t hash = zvk_formats::flow::name_hash("bench");
    const std::uint32_t n = 1'000'000;
    for (auto _ : state) {
        auto r = vm.execute(host, 0, hash, {&n, 1});
        if (!r) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
    }
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_DataStoreGetterCalls(benchmark::State& state) {
    auto host = zvk_vrell::frontend::FrontEnd::create();
    run_loop(state, host, [&](zvk_vrell::vm::Vm& vm) {
        // A store of a few dozen entries, the one read last.
        const std::uint32_t create = zvk_formats::flow::name_hash("DataStore_CreateEntry");
        for (std::uint32_t k = 0; k < 40; ++k) {
            const std::uint32_t args[] = {k == 39 ? 0xABCDu : 0x1000 + k, 2, 4};
            if (!host.call(vm, create, args, 0)) return false;
        }
        return true;
    });
    state.SetLabel("goal: at most 200 ns per call");
}
BENCHMARK(BM_DataStoreGetterCalls)->Unit(benchmark::kMillisecond);

// The same loop with a host that answers every native with 0 at once: the
// machine's own share of the figure above.
void BM_SameLoopWithAnEmptyHost(benchmark::State& state) {
    struct Empty : zvk_vrell::vm::Host {
        bool has_native(std::uint32_t) override { return true; }
        zvk_vrell::vm::Result<std::uint32_t> call(zvk_vrell::vm::Vm&, std::uint32_t, std::span<const std::uint32_t>,
                                                  std::uint32_t) override {
            return 0u;
        }
    } host;
    run_loop(state, host, [](zvk_vrell::vm::Vm&) { return true; });
    state.SetLabel("no goal: the machine's share of the figure above");
}
BENCHMARK(BM_SameLoopWithAnEmptyHost)->Unit(benchmark::kMillisecond);

}  // namespace
