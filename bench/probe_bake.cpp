// The light probes' bake of the match scene's grid, 9 x 3 x 7, over the
// model renderer's benchmark scene: once a stadium load, so the CPU side is
// what must stay small; the software driver's whole bake is shown beside it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "bench/match_scene.hpp"
#include "bench/model_scene.hpp"
#include "bench/shared_gpu.hpp"
#include "zvk_render/renderer.hpp"

namespace {

using namespace zvk_render;
using zvk_bench::shared_gpu;

constexpr std::array<float, 3> box_lo{-8, -2, -8};
constexpr std::array<float, 3> box_hi{8, 4, 8};
constexpr std::array<std::uint32_t, 3> counts{9, 3, 7};

struct Bake {
    Renderer renderer;
    std::optional<zvk_bench::ModelScene> scene;

    Bake() {
        Gpu& gpu = shared_gpu();
        renderer = Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
        renderer.remastered = true;
        scene.emplace(renderer);
        // Builds the lighting and its pipelines.
        renderer.bake_probes(gpu, scene->list, box_lo, box_hi, counts);
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
};

void BM_ProbeBakeCpu(benchmark::State& state) {
    Gpu& gpu = shared_gpu();
    Bake bake;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bake.renderer.bake_probes(gpu, bake.scene->list, box_lo, box_hi, counts);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
    state.SetLabel("goal: under 10 ms of CPU for a 9 x 3 x 7 bake (grid, cascade, 1,140 face frames, encoding), "
                   "GPU wait excluded");
}
// A few rounds: each waits for the software driver's whole bake.
BENCHMARK(BM_ProbeBakeCpu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ProbeBakeWhole(benchmark::State& state) {
    Gpu& gpu = shared_gpu();
    Bake bake;
    for (auto _ : state) {
        bake.renderer.bake_probes(gpu, bake.scene->list, box_lo, box_hi, counts);
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
    state.SetLabel("no goal: the whole bake on the software driver, once a stadium load");
}
BENCHMARK(BM_ProbeBakeWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The bake a match load runs: the synthetic stadium's grid over its hoops.
void BM_ProbeBakeMatchCpu(benchmark::State& state) {
    Gpu& gpu = shared_gpu();
    Renderer renderer = Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
    renderer.remastered = true;
    zvk_bench::MatchScene match(renderer);
    const auto& arena = match.run->arena;
    arena.bake_probes(gpu, renderer, match.run->match);
    (void)gpu.device.poll(gpu::PollType::Wait);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        arena.bake_probes(gpu, renderer, match.run->match);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
    state.SetLabel("goal: under 10 ms of CPU for the synthetic match's bake (stadium, crowd, hoops), GPU wait excluded");
}
BENCHMARK(BM_ProbeBakeMatchCpu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace
