// The match HUD's overlay quads at 1920 x 1080 over the synthetic game data,
// which the match window asks for every drawn frame.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "testing/game_data/game_data.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/hud/hud.hpp"

namespace {

// Times the building of the HUD's quads for a match that does not change. The game data is written
// to a temporary folder before the file system opens on it. The overlay and the HUD object are
// created once and used again in every iteration, as over consecutive frames. Any failure in the
// setup ends the process.
void BM_MatchHudQuads(benchmark::State& state) {
    auto gpu = zvk_render::Gpu::headless();
    if (!gpu) {
        std::fprintf(stderr, "%s\n", gpu.error().c_str());
        std::exit(1);
    }
    const zvk_testing::TempDir data;
    if (!zvk_testing::game_data::write_all(data.path())) std::exit(1);
    const auto vfs = zvk_assets::vfs::Vfs::open(data.path());
    if (!vfs) std::exit(1);
    auto overlay = zvk_render::overlay::Overlay::create(gpu->device, gpu::TextureFormat::Rgba8Unorm);

    zvk_sim::world::Match match(zvk_sim::console::Console{}, 1);
    // A human team, a partly filled power bar and unequal scores give the HUD values other than
    // the defaults to show.
    match.teams[0].human = true;
    match.power_bar.main = {0.6, 0.4};
    match.teams[0].score = 30;
    match.teams[1].score = 120;
    zvk_game::hud::Hud hud;
    const zvk_game::hud::Inputs inputs{{"England", "France"}, {}, std::nullopt};
    const std::array<float, 4> span{0, 0, 1920, 1080};
    for (auto _ : state) {
        auto quads = hud.quads(*gpu, overlay, *vfs, match, inputs, 1920, 1080, span);
        benchmark::DoNotOptimize(quads);
    }
    state.SetLabel("goal: under 200 us a frame");
}
BENCHMARK(BM_MatchHudQuads)->Unit(benchmark::kMicrosecond);

}  // namespace
