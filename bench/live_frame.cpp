// The live game's frame on the synthetic front end's menu: one frame of
// the whole game (no window, no sound), and one paint of the menu into
// 1280 x 720, waited for on the GPU. Both share one 41.7 ms step.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "bench/paint_timing.hpp"
#include "bench/shared_gpu.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_frontend/disc/fonts.hpp"
#include "zvk_game/fe/painter.hpp"
#include "zvk_game/live/live.hpp"

namespace {

// Brings the whole game on synthetic data to its menu. Members are destroyed in reverse order, so
// the game goes first, then the file system it was built over, then the directory with the files.
struct Front {
    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    std::optional<zvk_game::live::Live> live;

    Front() {
        if (auto written = zvk_testing::game_data::write_all(dir.path()); !written) fail(written.error());
        vfs = zvk_assets::vfs::Vfs::open(dir.path()).value();
        const std::filesystem::path exe[] = {dir.path() / "ZVK.exe"};
        auto flow = zvk_frontend::session::start_flow_in(*vfs, exe, std::nullopt, std::nullopt);
        if (!flow) fail(flow.error());
        // The fonts are looked up before the next statement moves the resources out of the flow
        // and leaves an empty value there. The flow itself is moved last, into the game.
        const auto fonts = zvk_frontend::disc::font_files(*vfs, flow->resources);
        auto disc = zvk_frontend::disc::Disc::shared(*vfs, std::exchange(flow->resources, {}), fonts, std::nullopt, nullptr);
        live.emplace(std::move(*flow), std::move(disc), *vfs,
                     zvk_game::gamepad::Gamepads::with_layer(tl::unexpected(std::string("none"))),
                     [] { return zvk_game::play::Clock::now(); });
        // Enter on the title, then the menu settles.
        for (int i = 0; i < 3; ++i) live->tick();
        // Set between ticks, so the fourth tick is the first that can see the word; 43 ticks in
        // all run before a benchmark gets the menu.
        live->pending_word = zvk_game::live::kWordAccept;
        for (int i = 0; i < 40; ++i) live->tick();
    }
    [[noreturn]] static void fail(const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::exit(1);
    }
};

// Built on the first call and kept until the program ends, so both benchmarks tick the same game
// and the later one starts where the earlier one left it. Both call it before their timed loop,
// which keeps the loading out of the figures.
Front& menu() {
    static Front m;
    return m;
}

void BM_LiveTick(benchmark::State& state) {
    zvk_game::live::Live& live = *menu().live;
    for (auto _ : state) live.tick();
    std::printf("goal: one frame of the whole game on the menu under 5 ms\n");
}
BENCHMARK(BM_LiveTick)->Unit(benchmark::kMillisecond);

void BM_LivePaint1280x720(benchmark::State& state) {
    zvk_game::live::Live& live = *menu().live;
    zvk_render::Gpu& gpu = zvk_bench::shared_gpu();
    zvk_game::fe::Painter painter = zvk_game::fe::Painter::create(gpu, gpu::TextureFormat::Rgba8Unorm);
    live.size = {1280, 720};
    // One tick runs at the new size before the first paint. The paints themselves never tick, so
    // each blends the same two draw lists, halfway between them.
    live.tick();
    zvk_bench::time_paints(state, gpu, 1280, 720, [&](const gpu::TextureView& colour, const gpu::TextureView& depth) {
        const auto list = zvk_vrell::draw::DrawList::blend(live.draw_now, live.draw_before, 0.5f);
        return painter.paint(gpu, colour, depth, 1280, 720, 0.0, list, live.flow.host, *live.disc,
                             zvk_game::fe::flag_store(live.flow.host, live.flow.vm), nullptr);
    });
    std::printf("goal: one paint of the menu into 1280 x 720 under 41.7 ms, less the frame's own time\n");
}
BENCHMARK(BM_LivePaint1280x720)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
