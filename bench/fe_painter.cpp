// The front-end painter on a busy screen: 1,000 sprites and 3,000 glyphs
// of the synthetic title, everything already uploaded. The quads alone,
// then one whole paint into 1280 x 720, waited for on the GPU.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/paint_timing.hpp"
#include "bench/shared_gpu.hpp"
#include "testing/game_data/title_session.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/fe/painter.hpp"

namespace {

using zvk_bench::shared_gpu;

// Times the painter on a crowded list, first the building of its quads and then a complete paint.
// Busy starts a title session once, copies the title's sprites and text run into a larger list and
// gives the text object longer letters through the host's overrides. Both benchmarks draw that
// list with the same session's host and disc, which must stay together because the runs name
// objects in that host. Each benchmark creates its own Painter before timing starts.
constexpr std::size_t sprite_count = 1000, run_count = 30, run_length = 100;

struct Busy {
    // Declared first and so destroyed last: the session goes before the folder it was made in.
    zvk_testing::TempDir dir;
    std::unique_ptr<zvk_testing::game_data::TitleSession> session;
    zvk_vrell::draw::DrawList list;

    Busy() {
        // There is nothing to measure without the session, so a failure prints its reason and ends
        // the whole process.
        auto made = zvk_testing::game_data::title_session(dir.path());
        if (!made) {
            std::fprintf(stderr, "%s\n", made.error().c_str());
            std::exit(1);
        }
        session = std::move(*made);
        const zvk_vrell::draw::DrawList& title = session->title;
        // The title's two sprites over the screen in 25 rows of 40, each row
        // of one picture, as a screen's rows of buttons are.
        for (std::size_t i = 0; i < sprite_count; ++i) {
            zvk_vrell::draw::Sprite s = title.sprites[(i / 40) % 2];
            // Sprite 999 is in column 39 of row 24 and lands at 468, 480. The step of 12 is half
            // the sprite's width, so neighbours in a row overlap.
            s.pos = {static_cast<float>(i % 40) * 12, static_cast<float>(i / 40) * 20, 0, 0};
            s.size = {24, 24};
            list.sprites.push_back(s);
        }
        // The title's text object shows 100 letters; 30 runs of them.
        zvk_vrell::frontend::FrontEnd& host = session->flow.host;
        // This refers into the session's title, not into list, so the push_backs below can't
        // invalidate it.
        const zvk_vrell::draw::TextRun& run = title.texts.front();
        const zvk_vrell::layer::Object& text = host.objects[run.object];
        zvk_vrell::text::Units letters;
        for (std::size_t i = 0; i < run_length; ++i) letters.push_back(static_cast<std::uint16_t>('a' + i % 26));
        // Stored under the layer and the object's id, not per run. The 30 runs are copies that
        // name the same object, so this one entry supplies the letters of all of them.
        host.overrides[{host.layer_key(text), text.id}] = letters;
        for (std::size_t i = 0; i < run_count; ++i) {
            zvk_vrell::draw::TextRun r = run;
            r.pos = {0, static_cast<float>(i) * 16, 0, 0};
            // Replaces the range copied from the title's run, so that each run shows all 100
            // letters and 30 runs make the 3,000 glyphs.
            r.first = 0;
            r.count = static_cast<std::uint16_t>(run_length);
            list.texts.push_back(r);
        }
    }
};

Busy& busy() {
    // Built on the first call, whichever benchmark makes it, and then reused by the other.
    static Busy b;
    return b;
}

void BM_PainterQuads(benchmark::State& state) {
    Busy& b = busy();
    zvk_render::Gpu& gpu = shared_gpu();
    zvk_game::fe::Painter painter = zvk_game::fe::Painter::create(gpu, gpu::TextureFormat::Rgba8Unorm, std::make_shared<const zvk_render::custom::Shaders>());
    const auto fit = zvk_vrell::draw::Fit::four_three(1280, 720);
    // Packed as minimum x, minimum y, maximum x, maximum y.
    const std::array<float, 4> span{fit.min[0], fit.min[1], fit.max[0], fit.max[1]};
    const auto pixels = fit.area(1280, 720);
    // The disc is told the size before quads are built. It belongs to the shared session, so the
    // setting outlasts this benchmark.
    b.session->disc->set_screen(pixels.first, pixels.second);
    // This first build stays outside the loop, so uploads it causes aren't timed, and it gives the
    // counter a value before the loop.
    std::size_t quads = painter.front_quads(gpu, b.list, b.session->flow.host, *b.session->disc, span, pixels).size();
    for (auto _ : state) {
        const auto& built = painter.front_quads(gpu, b.list, b.session->flow.host, *b.session->disc, span, pixels);
        quads = built.size();
        benchmark::DoNotOptimize(built);
    }
    (void)gpu.device.poll(gpu::PollType::Wait);
    state.counters["quads"] = static_cast<double>(quads);
    std::printf("goal: the quads of 1,000 sprites and 3,000 glyphs under 1 ms\n");
}
BENCHMARK(BM_PainterQuads)->Unit(benchmark::kMicrosecond);

void BM_PainterPaint1280x720(benchmark::State& state) {
    Busy& b = busy();
    zvk_render::Gpu& gpu = shared_gpu();
    zvk_game::fe::Painter painter = zvk_game::fe::Painter::create(gpu, gpu::TextureFormat::Rgba8Unorm, std::make_shared<const zvk_render::custom::Shaders>());
    zvk_bench::time_paints(state, gpu, 1280, 720, [&](const gpu::TextureView& colour, const gpu::TextureView& depth) {
        return painter.paint(gpu, colour, depth, 1280, 720, 0.0, b.list, b.session->flow.host, *b.session->disc, {},
                             nullptr);
    });
    std::printf("goal: one paint of 1,000 sprites and 3,000 glyphs into 1280 x 720 under 41.7 ms\n");
}
// The time comes from time_paints, which waits for the GPU. The loop's own clock isn't used.
BENCHMARK(BM_PainterPaint1280x720)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
