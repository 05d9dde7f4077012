/*
 * Builds a playable match and its arena from generated files, then advances and draws them.
 * Opening needs its steps in order, as each one uses the result of the one before. Afterwards
 * stepping moves the match and tells the arena, while drawing works between ticks and leaves the
 * tick count to `step`.
 */
#include "testing/arena_run.hpp"

#include <sstream>
#include <utility>

#include "testing/game_data/game_data.hpp"

namespace zvk_testing {

zvk_core::Result<ArenaRun, std::string> ArenaRun::open(const std::filesystem::path& root, const zvk_render::Gpu& gpu,
                                                       zvk_render::Renderer& renderer, std::uint32_t seed) {
    if (auto written = game_data::write_all(root); !written) return tl::unexpected(written.error());
    auto vfs = zvk_assets::vfs::Vfs::open(root);
    if (!vfs) return tl::unexpected(vfs.error().text());
    const zvk_game::arena::MatchSpec spec{"england", "hoopnorm", {"England", "France"}, 2, "Intl", std::nullopt,
                                          "skyhp"};
    auto match = spec.start(*vfs, seed);
    if (!match) return tl::unexpected(std::move(match.error()));
    std::ostringstream log;
    auto arena = zvk_game::arena::Arena::load(gpu, renderer, *vfs, spec, *match, log);
    // The log text is copied out here, after loading has written to the stream.
    return ArenaRun{std::move(*vfs), std::move(*match), std::move(arena), log.str()};
}

void ArenaRun::step(std::uint32_t ticks) {
    for (std::uint32_t i = 0; i < ticks; ++i) {
        match.step();
        // Called after the step, so `time()` already includes the new tick.
        arena.ticked(match, time());
    }
}

zvk_render::Camera ArenaRun::frame(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, float alpha) {
    // At tick 48 with alpha 0.5 the frame time is 2.0 + 0.5 / 24, about 2.021 seconds.
    return arena.frame(gpu, renderer, match, alpha, time() + alpha / 24.0);
}

zvk_render::Camera ArenaRun::draw(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                  const zvk_render::Offscreen& target, float alpha) {
    // The frame comes first because `draw_world` needs its camera.
    const auto camera = frame(gpu, renderer, alpha);
    arena.draw_world(gpu, renderer, target.colour_view, target.depth_view, target.width, target.height, match, camera,
                     alpha);
    return camera;
}

}  // namespace zvk_testing
