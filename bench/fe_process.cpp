// One frame of a front-end layer's processing: 2,000 objects, each with a
// per-frame script handler and two running actions (a move and a fade),
// as the screen manager runs it every 41.7 ms frame. The goal is at most
// 2 ms per frame.

#include <benchmark/benchmark.h>

#include "testing/fe_scene.hpp"
#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/vm.hpp"

namespace {

constexpr std::size_t kObjects = 2000;

// Reads its handle and an object count, as a handler that looks itself up would.
constexpr const char* kScript = R"(
.func tick
    ENTER 4 4
    ADDRL 0
    ADDRF 0
    INDIRI4
    CNSTI4 6
    RSHU
    ASGNI4
    RETV
    END
)";

void BM_ProcessALayer(benchmark::State& state) {
    zvk_testing::fe_scene::Scene scene;
    zvk_vrell::vm::Vm vm;
    auto object = zvk_testing::vso::assemble(kScript);
    if (!object || !vm.load("bench.vso", object->bytes)) {
        state.SkipWithError("load failed");
        return;
    }
    vm.link(scene.host);
    scene.layer();
    const std::uint32_t tick = zvk_formats::flow::name_hash("tick");
    for (std::size_t k = 0; k < kObjects; ++k) {
        const std::size_t o = scene.add(zvk_vrell::layer::Kind::Sprite);
        scene.at(o).handlers[10] = tick;
        zvk_vrell::layer::Action move;
        move.kind = 2;
        move.frames = 0xFFFFFFFF;  // never ends while measured
        move.to = {100.0f, 50.0f, 1.0f, 0.0f};
        zvk_vrell::layer::Action fade = move;
        fade.kind = 0;
        fade.to = {0.0f, 0.0f, 0.0f, 0.0f};
        scene.at(o).actions = {move, fade};
    }
    for (auto _ : state) {
        auto r = scene.host.process(vm, 0);
        if (!r) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
    }
    benchmark::DoNotOptimize(scene.host.objects.data());
    state.SetLabel("goal: at most 2 ms (2000 us) per frame of 2,000 objects");
}
BENCHMARK(BM_ProcessALayer)->Unit(benchmark::kMicrosecond);

}  // namespace
