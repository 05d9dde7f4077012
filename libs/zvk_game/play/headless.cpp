// The headless picture of `play --out`: the match run for --time without
// input or sound, then one frame of it with the fade and the HUD.

#include <cstdlib>
#include <iostream>

#include <fmt/format.h>

#include "zvk_game/fe/write_png.hpp"
#include "zvk_game/play/draw.hpp"
#include "zvk_game/play/play.hpp"
#include "zvk_game/play/tick.hpp"
#include "zvk_game/program/picture_gpu.hpp"
#include "zvk_game/sim/setup.hpp"


namespace zvk_game::play {

zvk_core::Result<void, std::string> headless(const Args& args, const zvk_assets::vfs::Vfs& vfs, const Setup& setup) {
    const std::uint32_t ticks = headless_ticks(args.time);
    auto started = setup.spec.start(vfs, 1);
    if (!started) return tl::make_unexpected(std::move(started.error()));
    zvk_sim::world::Match match = std::move(*started);
    prepare(match, {false, false});
    // Nothing fills their input in this run; the switch shows both teams'
    // views as a two-player match would.
    if (std::getenv("ZVK_TWO_PLAYERS"))
        for (auto& team : match.teams) sim::make_human(team);

    const Size size = args.size;
    auto made = picture_gpu(size);
    if (!made) return tl::make_unexpected(std::move(made.error()));
    const zvk_render::Gpu gpu = std::move(*made);
    constexpr gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
    zvk_render::Renderer renderer = zvk_render::Renderer::create(gpu.device, gpu.queue, format);
    dress(renderer, setup);
    arena::Arena arena = arena::Arena::load(gpu, renderer, vfs, setup.spec, match, std::cerr);

    Fade fade;
    for (std::uint32_t i = 0; i < ticks; ++i) step_match(match, fade, &arena);

    auto rgba = match_picture(gpu, renderer, arena, vfs, setup, match, fade, size, ticks / 24.0);
    if (!rgba) return tl::make_unexpected(std::move(rgba.error()));
    if (auto written = fe::write_png(*args.out, size.width, size.height, std::move(*rgba)); !written) return written;
    std::cerr << fmt::format("{}; wrote {}\n", result_line(setup, match), *args.out);
    return {};
}

}  // namespace zvk_game::play
