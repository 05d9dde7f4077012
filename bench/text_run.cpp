// The text renderer on a front-end screen's worth of text, run every frame
// as the painter does, and a vector font's cached kerning.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "testing/font_fixtures.hpp"
#include "zvk_text/renderer.hpp"

namespace {

// Measures two repeat costs: running the renderer on text it has already drawn, and asking a font
// for a kerning pair it has already been asked for. Both benchmarks build the same font, from the
// default list with one Menu entry parsed onto it, and make their first call before the timed
// loop. A font that cannot be made ends the whole process.
zvk_text::TextFont gold_font(zvk_text::Faces& faces) {
    const std::string list_text = zvk_testing::font_list_text({{"Menu", zvk_testing::dejavu_sans()}});
    auto list = zvk_text::FontList::parse_onto(zvk_text::FontList::defaults(), list_text, ".");
    // A list that failed to parse is passed on as the font's error, so the one test below covers
    // both steps.
    auto font = list ? zvk_text::TextFont::create(*list, faces, "Menu24_ds.ffn", 16) : zvk_core::fail(list.error());
    if (!font || !*font) {
        std::fprintf(stderr, "no font: %s\n", font ? "no face line" : font.error().text().c_str());
        std::exit(1);
    }
    return std::move(**font);
}

// 30 lines of 40 characters, each line a different cut of a longer text.
std::u16string screen_text() {
    const std::u16string words = u"The Quick Brown Fox Jumps Over 12 Lazy Dogs; WAVE TO THE CROWD! ";
    std::u16string text;
    for (std::size_t line = 0; line < 30; ++line) {
        for (std::size_t k = 0; k < 40; ++k) text += words[(line * 7 + k) % words.size()];
        if (line + 1 < 30) text += u'\n';
    }
    return text;
}

void BM_RendererScreenOfText(benchmark::State& state) {
    zvk_text::Faces faces;
    zvk_text::TextFont font = gold_font(faces);
    auto renderer = zvk_text::Renderer::create();
    const std::u16string text = screen_text();

    const auto start = std::chrono::steady_clock::now();
    auto quads = renderer.run(font, text, {8, 8}, 1920, 1080);
    const double first_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Read after the first run, so that new_images counts only what the timed runs add.
    const std::size_t cached = renderer.cached();

    for (auto _ : state) {
        quads = renderer.run(font, text, {8, 8}, 1920, 1080);
        benchmark::DoNotOptimize(quads.data());
    }
    state.counters["quads"] = static_cast<double>(quads.size());
    state.counters["new_images"] = static_cast<double>(renderer.cached() - cached);
    state.SetLabel(fmt::format("goal: under 1 ms a frame, no new images; first run {:.1f} ms ({} images)", first_ms,
                               cached));
}
BENCHMARK(BM_RendererScreenOfText)->Unit(benchmark::kMicrosecond);

void BM_KernCached(benchmark::State& state) {
    zvk_text::Faces faces;
    zvk_text::TextFont font = gold_font(faces);
    (void)font.kern('V', 'A');
    for (auto _ : state) benchmark::DoNotOptimize(font.kern('V', 'A'));
    state.SetLabel("goal: under 100 ns");
}
BENCHMARK(BM_KernCached);

}  // namespace
