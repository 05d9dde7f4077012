// The art table loaded on the launcher's first frame: all 45 pictures,
// the five backgrounds 2048 x 2048, decoded, shrunk where they must be and
// uploaded with their mipmaps on the software driver. Goal: under 1 s.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "gpu/test_support.hpp"
#include "testing/gui_harness.hpp"
#include "testing/png_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_style/ornate/art.hpp"

namespace {

// Makes an opaque picture with four samples a pixel. The noise starts from a fixed value, so each
// run decodes the same bytes.
std::vector<std::uint8_t> picture(std::uint32_t w, std::uint32_t h) {
    zvk_testing::PngPicture png{w, h, 6, 8};
    png.samples.resize(std::size_t{w} * h * 4);
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < png.samples.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const std::size_t pixel = i / 4;
        // A diagonal ramp plus 0 to 7 of noise, wrapped at 256: the pixel at column 3, row 2 gets
        // 5 to 12. The noise comes from the generator's top bits, as its low bits repeat after
        // short periods.
        png.samples[i] = i % 4 == 3 ? 255 : std::uint16_t((pixel % w + pixel / w + (noise >> 29)) & 255);
    }
    return zvk_testing::write_png(png);
}

// A name that matches no rule gets the full 2048, so a new small picture needs a rule here.
std::uint32_t side_of(std::string_view name) {
    if (name.starts_with("icon_")) return 256;
    if (name.starts_with("flag_")) return 300;
    if (name == "gold_line") return 64;
    if (name.starts_with("corner") || name == "tab_selected") return 128;
    return 2048;
}

void BM_StyleArtLoad(benchmark::State& state) {
    auto gpu = gpu::testing::open_headless(false);
    if (!gpu) {
        std::fprintf(stderr, "no GPU: %s\n", gpu.error().c_str());
        std::exit(1);
    }
    zvk_testing::TempDir dir;
    for (std::string_view name : zvk_style::ornate::art_names) {
        const std::uint32_t side = side_of(name);
        dir.write(std::string(name) + ".png", picture(side, name == "gold_line" ? 16 : side));
    }
    // The harness shares this device, so polling it in the loop waits for the uploads and counts
    // them in the time.
    auto harness = zvk_testing::Harness::start_frames([](gui::Context&) {}, {1280, 720},
                                                      zvk_testing::HarnessGpu{gpu->device, gpu->queue, gpu->adapter});
    if (!harness) {
        std::fprintf(stderr, "no harness: %s\n", harness.error().c_str());
        std::exit(1);
    }
    std::size_t loaded = 0;
    for (auto _ : state) {
        // `art` lives for one iteration only, so each pass reads the folder and loads every
        // picture again.
        const auto art = zvk_style::ornate::Art::load((*harness)->context(), dir.path());
        loaded = art.size();
        (void)gpu->device.poll(gpu::PollType::Wait);
    }
    state.counters["pictures"] = double(loaded);
    state.SetLabel("goal: under 1 s for the 45 pictures with 2048 x 2048 backgrounds");
}

BENCHMARK(BM_StyleArtLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
