// One frame of the ornate painters over a page of 40 framed tiles, the
// meshes built into ImGui's draw list only (nothing rendered): each tile an
// art outline, a picture clipped to its frame interior, a gold-line border
// and a gradient. Goal: under 0.5 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <imgui.h>

#include "gui/painter.hpp"
#include "testing/gui_harness.hpp"
#include "testing/png_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_style/ornate/colour.hpp"
#include "zvk_style/ornate/inside.hpp"
#include "zvk_style/ornate/painters.hpp"

namespace {

// Every sample, alpha included, is 200: the content is of no matter, since the frame is only built
// and not rendered.
std::vector<std::uint8_t> flat(std::uint32_t w, std::uint32_t h) {
    return zvk_testing::write_png({w, h, 6, 8, std::vector<std::uint16_t>(std::size_t{w} * h * 4, 200)});
}

// The timed work sits in the harness's frame callback, and the benchmark loop merely asks for
// frames. The callback refers to `art` and `timing`, so both are declared before the harness and
// outlive it.
void BM_StylePageOfTiles(benchmark::State& state) {
    using namespace zvk_style::ornate;
    zvk_testing::TempDir dir;
    dir.write("corner.png", flat(128, 128));
    dir.write("gold_line.png", flat(64, 16));
    dir.write("panel.png", flat(512, 512));
    Art art;
    bool timing = false;
    auto harness = zvk_testing::Harness::start_frames(
        [&](gui::Context& c) {
            // Frames outside the loop draw nothing and report no time.
            if (!timing) return;
            const auto start = std::chrono::steady_clock::now();
            gui::Painter p(ImGui::GetForegroundDrawList(), {{0, 0}, {1280, 720}}, nullptr);
            for (int i = 0; i < 40; ++i) {
                // Eight columns of 160 by five rows of 144 fill the 1280 x 720 page. Tile 9 has
                // its cell at (160, 144) and covers 164 to 316 across and 148 to 284 down.
                const float x = float(i % 8) * 160, y = float(i / 8) * 144;
                const gui::Rect tile{{x + 4, y + 4}, {x + 156, y + 140}};
                const Inside inside = Inside::frame(tile, art, FrameKind{false}, 24);
                inside.picture(p, art, "panel", tile, {255, 255, 255, 255});
                fill_gradient(p, c, tile.expand(-30), gold, dark_gold, true, 6);
                border(p, tile.expand(-8), art, 12, 0.25f);
                outline(p, tile, art, 4, 24);
            }
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            // Only the painters' work counts; what the harness does around the callback is left
            // out.
            state.SetIterationTime(took.count());
        },
        {1280, 720});
    if (!harness) {
        std::fprintf(stderr, "no harness: %s\n", harness.error().c_str());
        std::exit(1);
    }
    // Loading needs the harness's context, so `art` stays empty until here.
    art = Art::load((*harness)->context(), dir.path());
    (*harness)->frame();
    // Switched on after one untimed frame.
    timing = true;
    for (auto _ : state) (*harness)->frame();
    timing = false;
    state.SetLabel("goal: under 0.5 ms for 40 framed tiles");
}

BENCHMARK(BM_StylePageOfTiles)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
