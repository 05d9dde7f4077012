// The match scene's share of one tick at 24 ticks a second with a drawn
// frame rate near 72: one `Arena::ticked` and three frames (`Arena::frame`
// and `Arena::draw_world` into 1280 x 720) of a seeded match of 14 players
// on the synthetic game data. The CPU side must stay far below the 41.7 ms
// of a tick; the software driver's whole work is shown beside it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "bench/shared_gpu.hpp"
#include "testing/arena_run.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_render/offscreen.hpp"
#include "zvk_render/renderer.hpp"

namespace {

using zvk_bench::shared_gpu;

struct Scene {
    zvk_testing::TempDir library;
    zvk_testing::TempDir data;
    zvk_testing::ScopedEnv env;
    zvk_render::Renderer renderer;
    std::optional<zvk_testing::ArenaRun> run;
    zvk_render::Offscreen target;

    Scene() {
        // No player's packs or settings: the bench measures the old game's look.
        env.set("ZVK_LIBRARY", (library.path() / "library").string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_SETTINGS", (library.path() / "settings.ron").string());
        auto& gpu = shared_gpu();
        renderer = zvk_render::Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
        auto opened = zvk_testing::ArenaRun::open(data.path(), gpu, renderer, 7);
        if (!opened) {
            std::fprintf(stderr, "%s\n", opened.error().c_str());
            std::exit(1);
        }
        run.emplace(std::move(*opened));
        if (run->match.players.size() != 14) {
            std::fprintf(stderr, "the match has %zu players, not 14\n", run->match.players.size());
            std::exit(1);
        }
        target = zvk_render::Offscreen::create(gpu.device, 1280, 720);
        // Past the kick-off, with every pipeline and target built.
        run->step(96);
        round();
        (void)gpu.device.poll(gpu::PollType::Wait);
    }

    // The tick's simulation step is the simulation's own benchmark's.
    void round() {
        auto& gpu = shared_gpu();
        run->arena.ticked(run->match, run->time());
        for (const float alpha : {0.0f, 1.0f / 3, 2.0f / 3}) run->draw(gpu, renderer, target, alpha);
    }
};

void BM_ArenaTickAndThreeFramesCpu(benchmark::State& state) {
    auto& gpu = shared_gpu();
    Scene scene;
    for (auto _ : state) {
        scene.run->match.step();
        const auto start = std::chrono::steady_clock::now();
        scene.round();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
    state.SetLabel("goal: under 5 ms of CPU for one ticked and three frames at 1280 x 720, 14 players, GPU wait "
                   "excluded");
}
BENCHMARK(BM_ArenaTickAndThreeFramesCpu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(24);

void BM_ArenaTickAndThreeFramesWhole(benchmark::State& state) {
    auto& gpu = shared_gpu();
    Scene scene;
    for (auto _ : state) {
        scene.run->match.step();
        scene.round();
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
    state.SetLabel("no goal: the same with the software driver's whole drawing");
}
BENCHMARK(BM_ArenaTickAndThreeFramesWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

}  // namespace
