// BC7 compression of a 1024 x 1024 RGBA picture of gradients and noise, on
// one thread, on eight and on every hardware thread, in megapixels a
// second, with the picture's PSNR after a round trip through the decoder.
// On eight threads the figure is set beside the encoder's before its
// search was pruned: 7.96 MPix/s at 50.19 dB, pinned on an idle 15-core
// machine; the goal is 1.25 times that at no lower PSNR.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "testing/picture.hpp"
#include "zvk_assets/bc7_decode.hpp"
#include "zvk_assets/compress.hpp"

namespace {

constexpr std::uint32_t side = 1024;
constexpr double before_mpix = 7.96, before_db = 50.19;

const std::vector<std::uint8_t>& picture() {
    static const std::vector<std::uint8_t> rgba = zvk_testing::gradient_and_noise(side, side, 1);
    return rgba;
}

void BM_Bc7EncodeLevel(benchmark::State& state) {
    const auto threads = static_cast<std::size_t>(state.range(0));
    const auto& rgba = picture();
    std::vector<std::uint8_t> blocks;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        blocks = zvk_assets::compress::encode_level(rgba, side, side, threads);
        benchmark::DoNotOptimize(blocks.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double mpix = double(side) * side / 1e6 * double(state.iterations()) / seconds;
    const double db = zvk_testing::psnr(rgba, zvk_assets::bc7::decode_level(blocks, side, side));
    state.counters["MPix/s"] = benchmark::Counter(double(side) * side / 1e6 * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["PSNR_dB"] = db;
    std::printf("BC7 %zu thread(s): %.2f MPix/s (goal: at least %s), PSNR %.2f dB (goal: at least 50 dB)\n",
                threads, mpix, threads == 1 ? "0.6" : "4 on 8 threads", db);
    if (threads == 8) {
        state.counters["x_before"] = mpix / before_mpix;
        std::printf("BC7 8 threads: %.2fx the encoder before (%.2f MPix/s at %.2f dB, idle machine; goal: at least 1.25x at "
                    "%.2f dB or more)\n",
                    mpix / before_mpix, before_mpix, before_db, before_db);
    }
}

int hardware_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 4 : static_cast<int>(n);
}

BENCHMARK(BM_Bc7EncodeLevel)->Arg(1)->Arg(8)->Arg(hardware_threads())->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
