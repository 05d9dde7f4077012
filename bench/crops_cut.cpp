// Cutting a 2048 x 2048 replacement along a crop of 10,000 points, as the
// studio's crop editor does on every change of a large drawn outline.
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "zvk_frontend/crops/crop.hpp"

namespace {

void BM_CutTenThousandPoints(benchmark::State& state) {
    zvk_frontend::crops::Crop crop;
    constexpr int corners = 10000;
    for (int i = 0; i < corners; ++i) {
        const double a = 6.283185307179586 * i / corners;
        const double r = i % 2 ? 400.0 : 1000.0;
        crop.points.push_back({static_cast<float>(1024 + r * std::cos(a)), static_cast<float>(1024 + r * std::sin(a))});
    }
    std::vector<std::uint8_t> pixels(std::size_t{2048} * 2048 * 4, 255);
    for (auto _ : state) {
        crop.cut(pixels, 2048, 2048, {1.0f, 1.0f});
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel("goal: under 1 s per cut");
}
BENCHMARK(BM_CutTenThousandPoints)->Unit(benchmark::kMillisecond);

}  // namespace
