#pragma once
// One paint a round into a fresh colour and depth target, timed until the
// GPU has finished it. The first paint, which uploads what the screen
// needs, is not timed; the last paint's quad count is reported.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "zvk_render/gpu.hpp"
#include "zvk_render/overlay.hpp"

namespace zvk_bench {

// `paint` (colour view, depth view) paints into the target and gives the
// number of quads it submitted. Use with `UseManualTime`.
template <class Paint>
void time_paints(benchmark::State& state, zvk_render::Gpu& gpu, std::uint32_t width, std::uint32_t height,
                 Paint&& paint) {
    const auto target = zvk_render::overlay::OverlayTarget::create(gpu.device, width, height);
    const gpu::TextureView depth = zvk_render::depth_view(gpu.device, width, height);
    std::uint64_t quads = paint(target.view, depth);
    (void)gpu.device.poll(gpu::PollType::Wait);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        quads = paint(target.view, depth);
        (void)gpu.device.poll(gpu::PollType::Wait);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["quads"] = static_cast<double>(quads);
}

}  // namespace zvk_bench
