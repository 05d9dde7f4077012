// Every frame's 2-D work: an overlay draw of 5,000 quads in 50 runs into a
// 1280 x 720 target, and the strips of a full set of 64 wavy flags.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "bench/shared_gpu.hpp"
#include "zvk_render/flags.hpp"
#include "zvk_render/overlay.hpp"

namespace {

using namespace zvk_render;

using zvk_bench::shared_gpu;

// Only the call to draw is timed. The wait for the GPU comes after the clock has stopped, so the
// work of one round does not pile up on the next.
void BM_OverlayFiveThousandQuadsCpu(benchmark::State& state) {
    Gpu& gpu = shared_gpu();
    overlay::Overlay pass = overlay::Overlay::create(gpu.device, gpu::TextureFormat::Rgba8Unorm);
    const overlay::OverlayTarget target = overlay::OverlayTarget::create(gpu.device, 1280, 720);
    const std::vector<std::uint8_t> texel{128, 128, 128, 255};
    // One 1 x 1 texture for each run, uploaded before the loop under the ids 0 to 49 that the
    // quads name below.
    for (std::uint64_t id = 0; id < 50; ++id) pass.upload(gpu, id, 1, 1, texel);
    // 50 runs of 100 quads; keys given in reverse so the sort has work.
    std::vector<overlay::OverlayQuad> quads(5000);
    for (std::size_t i = 0; i < quads.size(); ++i) {
        overlay::OverlayQuad& q = quads[i];
        // Quad 250 lies at x = 250, y = 20 and belongs to run 2, with texture 2 and key 4998. The
        // 100 quads of a row share texture, key and blend, which makes the row one run.
        const float x = float(i % 100) * 5, y = float(i / 100) * 10;
        const std::array<float, 4> c{0.5f, 0.5f, 0.5f, 1};
        q.corners = {{{{x, y}, {0, 0}, c}, {{x + 5, y}, {1, 0}, c}, {{x, y + 5}, {0, 1}, c}, {{x + 5, y + 5}, {1, 1}, c}}};
        q.texture = i / 100;
        q.key = static_cast<std::uint32_t>(5000 - i / 100);
        q.blend = 2;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pass.draw(gpu, target.view, std::nullopt, quads);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
    std::printf("goal: the CPU side of an overlay draw of 5,000 quads in 50 runs under 1 ms\n");
}
BENCHMARK(BM_OverlayFiveThousandQuadsCpu)->Unit(benchmark::kMicrosecond)->UseManualTime();

// A round builds all 64 strips, so its time is that of the set and not of one flag. Odd indices
// are banners and even ones are not, so both kinds are in each round.
void BM_WavyFlagsFullSet(benchmark::State& state) {
    flags::WavyFlags set;
    set.count = 64;
    for (std::size_t i = 0; i < 64; ++i) {
        set.flags[i].position = {float(i), 1, float(i) * 0.5f};
        set.flags[i].size = {4, 2};
        set.flags[i].banner = i % 2 == 1;
    }
    set.banner_wind = {3, 4, 0.2f, 0.1f, 1, 2};
    double t = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < 64; ++i) {
            flags::Strip s = set.strip(i, t);
            // Nothing reads the strip, so this keeps the compiler from dropping the work.
            benchmark::DoNotOptimize(s);
        }
        // Moves the clock on by a sixtieth of a second, so the next round asks for the strips at a
        // new time.
        t += 1.0 / 60;
    }
    std::printf("goal: the 64 strips of a full flag set under 100 us\n");
}
BENCHMARK(BM_WavyFlagsFullSet)->Unit(benchmark::kMicrosecond);

}  // namespace
