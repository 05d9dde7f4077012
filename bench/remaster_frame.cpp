// The remastered look: one frame of the model renderer's benchmark scene at
// 1280 x 720, with and without ambient occlusion, and with two post passes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "bench/match_scene.hpp"
#include "bench/model_scene.hpp"
#include "bench/shared_gpu.hpp"
#include "zvk_render/offscreen.hpp"
#include "zvk_render/renderer.hpp"

namespace {

using namespace zvk_render;
using zvk_bench::shared_gpu;

// Loaded, not filtered: the software driver takes seconds a frame over
// filtered half-float samples at this size.
const char* const tone_pass = R"(@fragment
fn fs_main(p: PostIn) -> @location(0) vec4<f32> {
    let c = textureLoad(picture, vec2<i32>(floor(p.position.xy)), 0);
    return vec4<f32>(c.rgb * param(0u), c.a);
}
)";

// A renderer in the remastered look with the model scene uploaded through it, set up from the
// benchmark's two arguments. The look and the shaders are set before the constructor draws its one
// frame, so what that frame builds suits the look being timed and the timed rounds do not pay for
// it.
struct Frame {
    Renderer renderer;
    std::optional<zvk_bench::ModelScene> scene;
    Offscreen target;

    // range(0): ambient occlusion on; range(1): post passes.
    explicit Frame(const benchmark::State& state) {
        Gpu& gpu = shared_gpu();
        renderer = Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
        renderer.remastered = true;
        renderer.look.ao_strength = state.range(0) ? 0.8f : 0.0f;
        custom::Shaders shaders;
        // The passes share one source under different names: an argument of 2 gives tone0.wgsl and
        // tone1.wgsl, and 0 leaves the list empty.
        for (int i = 0; i < state.range(1); ++i) {
            shaders.post.push_back({"bench:shaders/tone" + std::to_string(i) + ".wgsl", tone_pass, {1.1f}});
        }
        renderer.shaders = std::make_shared<const custom::Shaders>(std::move(shaders));
        scene.emplace(renderer);
        target = Offscreen::create(gpu.device, 1280, 720);
        // Builds the lighting and the targets.
        target.render(gpu, renderer, zvk_bench::scene_camera, scene->list);
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
};

// The clock stops when render returns and the wait for the GPU follows, so the figure is the CPU
// side alone and each round starts with the last frame finished.
void BM_RemasteredFrameCpu(benchmark::State& state) {
    Gpu& gpu = shared_gpu();
    Frame frame(state);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame.target.render(gpu, frame.renderer, zvk_bench::scene_camera, frame.scene->list);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
    state.SetLabel(fmt::format("occlusion {}, {} post passes", state.range(0) ? "on" : "off", state.range(1)));
    std::printf("goal: the CPU side of one remastered frame (draw up to submission, GPU wait excluded) under 3 ms\n");
}
// Three variants: occlusion alone, neither, and occlusion with two post passes. The first against
// the second gives the cost of occlusion, the third against the first that of the passes.
BENCHMARK(BM_RemasteredFrameCpu)->Args({1, 0})->Args({0, 0})->Args({1, 2})->Unit(benchmark::kMillisecond)->UseManualTime();

// Here the wait is part of the timed round, so the figure holds the CPU side and the GPU's work
// together.
void BM_RemasteredFrameWhole(benchmark::State& state) {
    Gpu& gpu = shared_gpu();
    Frame frame(state);
    for (auto _ : state) {
        frame.target.render(gpu, frame.renderer, zvk_bench::scene_camera, frame.scene->list);
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
    std::printf("the whole remastered frame on this driver (no goal: the software driver's speed)\n");
}
// Wall-clock time, as the thread may sleep while it waits for the GPU, and its CPU time would miss
// that.
BENCHMARK(BM_RemasteredFrameWhole)->Args({1, 0})->Args({0, 0})->Args({1, 2})->Unit(benchmark::kMillisecond)->UseRealTime();

// One remastered frame of the synthetic match, its probes baked as a match loads them.
void BM_RemasteredMatchFrameCpu(benchmark::State& state) {
    Gpu& gpu = shared_gpu();
    Renderer renderer = Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
    renderer.remastered = true;
    renderer.look.ao_strength = 0.8f;
    zvk_bench::MatchScene match(renderer);
    // Baked after the match is loaded and before time_frames, so that the untimed first frame
    // already draws with the probes.
    match.run->arena.bake_probes(gpu, renderer, match.run->match);
    match.time_frames(state, renderer);
    std::printf("goal: the CPU side of one remastered frame of the synthetic match (GPU wait excluded) under 3 ms\n");
}
// With a fixed count the library need not call the function again to find one, which would load
// the match and bake its probes each time.
BENCHMARK(BM_RemasteredMatchFrameCpu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);

}  // namespace
