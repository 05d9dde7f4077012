// Evaluating the built-in match HUD at 1920 x 1080 with its default values,
// which the game does every frame.

#include <benchmark/benchmark.h>

#include "zvk_hud/built_in.hpp"
#include "zvk_hud/frame.hpp"
#include "zvk_hud/values.hpp"

namespace {

void BM_MatchHud(benchmark::State& state) {
    const zvk_hud::Scene scene = zvk_hud::Scene::from_ron(*zvk_hud::built_in("match")).value();
    const zvk_hud::Values values = zvk_hud::Values::defaults(scene);
    for (auto _ : state) {
        zvk_hud::Frame frame = scene.evaluate({1920, 1080}, values, false);
        benchmark::DoNotOptimize(frame);
    }
    state.SetLabel("goal: under 50 us a frame");
}
BENCHMARK(BM_MatchHud)->Unit(benchmark::kMicrosecond);

}  // namespace
