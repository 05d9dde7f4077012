// Decoding one 640 x 480 old-movie picture and converting it to RGBA. Movies
// play at 25 pictures a second on the main thread beside everything else, so
// the goal is at least 200 pictures a second.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "testing/tqi_writer.hpp"
#include "zvk_formats/tqi.hpp"

namespace {

// Gradients, bars and a disc; with `noisy`, strong noise over the luma too,
// so that most blocks carry many coefficients.
std::vector<std::uint8_t> make_picture(bool noisy) {
    auto planes = zvk_testing::tqi::test_planes(640, 480);
    std::uint32_t x = 12345;
    if (noisy)
        for (auto& p : planes.y) {
            x = x * 1103515245u + 12345u;
            p = static_cast<std::uint8_t>(std::clamp(int{p} + static_cast<int>(x >> 27) * 3 - 48, 0, 255));
        }
    return zvk_testing::tqi::encode(planes, {80, false, {}}).bytes;
}

void BM_DecodeAndConvert640x480(benchmark::State& state) {
    const auto picture = make_picture(state.range(0) != 0);
    for (auto _ : state) {
        auto decoded = zvk_formats::tqi::decode(picture);
        if (!decoded) {
            state.SkipWithError("picture did not decode");
            return;
        }
        auto rgba = decoded->first.to_rgba();
        benchmark::DoNotOptimize(rgba.data());
    }
    state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["goal_pictures/s"] = 200;
    state.counters["picture_KiB"] = static_cast<double>(picture.size()) / 1024;
}
BENCHMARK(BM_DecodeAndConvert640x480)->ArgName("noisy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two halves apart, to see where the time goes.
void BM_DecodeOnlyNoisy640x480(benchmark::State& state) {
    const auto picture = make_picture(true);
    for (auto _ : state) {
        auto decoded = zvk_formats::tqi::decode(picture);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_DecodeOnlyNoisy640x480)->Unit(benchmark::kMillisecond);

void BM_ToRgbaOnly640x480(benchmark::State& state) {
    const auto picture = make_picture(false);
    const auto decoded = zvk_formats::tqi::decode(picture);
    for (auto _ : state) {
        auto rgba = decoded->first.to_rgba();
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_ToRgbaOnly640x480)->Unit(benchmark::kMillisecond);

}  // namespace
