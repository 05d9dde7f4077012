// Converting one decoded 1920 x 1080 HD movie picture to BGRA, in full
// (step 0) and at half size (step 1), on one and on four threads. A 30 fps
// movie leaves 33 ms a picture for decoding and converting together, so the
// goal for step 0 on four threads is under 8 ms.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "zvk_video/yuv.hpp"

namespace {

struct Picture {
    std::vector<std::uint8_t> y, u, v;
};

// Gradients with some noise, at the strides a decoder gives (padded rows).
Picture make_picture(std::size_t y_stride, std::size_t uv_stride) {
    Picture p{std::vector<std::uint8_t>(y_stride * 1080), std::vector<std::uint8_t>(uv_stride * 540),
              std::vector<std::uint8_t>(uv_stride * 540)};
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < p.y.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        p.y[i] = static_cast<std::uint8_t>(16 + (i % y_stride) / 9 + (seed >> 29));
    }
    for (std::size_t i = 0; i < p.u.size(); ++i) {
        p.u[i] = static_cast<std::uint8_t>(64 + (i / uv_stride) / 5);
        p.v[i] = static_cast<std::uint8_t>(200 - (i % uv_stride) / 7);
    }
    return p;
}

void BM_ToBgra1920x1080(benchmark::State& state) {
    const auto step = static_cast<unsigned>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    const std::size_t y_stride = 1920 + 64, uv_stride = 960 + 32;
    const Picture p = make_picture(y_stride, uv_stride);
    const zvk_video::yuv::Planes planes{p.y.data(), p.u.data(), p.v.data(), y_stride, uv_stride, 1920, 1080};
    for (auto _ : state) {
        auto bgra = zvk_video::yuv::to_bgra(planes, step, threads);
        benchmark::DoNotOptimize(bgra.data());
    }
    if (step == 0 && threads == 4) state.counters["goal_ms_under"] = 8;
}
BENCHMARK(BM_ToBgra1920x1080)
    ->ArgNames({"step", "threads"})
    ->Args({0, 1})
    ->Args({0, 4})
    ->Args({1, 1})
    ->Args({1, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
