/*
 * Builds a warmed-up match with its scene and renderer, then keeps it running in step with real
 * time. Creation checks the stadium and team folders before the costly load. After that, advance
 * turns elapsed seconds into whole ticks and leaves the remainder in carry, and draw uses that
 * remainder to place the picture between two ticks. The match and the scene move as a pair: each
 * step is followed by one scene tick with the new match time.
 */
#include "zvk_game/preview/preview.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_game/audio/router.hpp"
#include "zvk_game/packs/shaders.hpp"
#include "zvk_game/play/setup.hpp"
#include "zvk_game/stadium/looks.hpp"

namespace zvk_game::preview {
namespace {

constexpr double tick_seconds = 1.0 / 24.0;
// Six seconds of match time, so that the preview opens on play rather
// than on the toss.
constexpr int warm_up_ticks = 144;

zvk_core::Result<std::string, std::string> team(const zvk_assets::vfs::Vfs& vfs, std::string_view name) {
    if (auto folder = play::team_folder(vfs, name)) return *folder;
    return zvk_core::fail(fmt::format("no team folder teams/{}", name));
}

// Splits at each slash and keeps empty parts, so a name without a slash gives one part and a
// trailing slash adds an empty one. The views point into the caller's text, which must outlive
// them.
std::vector<std::string_view> parts_of(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        // At the last part slash is npos, and substr clamps the oversized count to the end of the
        // name.
        parts.push_back(name.substr(start, slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

}  // namespace

zvk_render::Camera orbit_camera(const Orbit& orbit) {
    const double yaw = orbit.yaw * M_PI / 180.0;
    const double pitch = orbit.pitch * M_PI / 180.0;
    const double d = orbit.distance;
    zvk_render::Camera camera;
    camera.target = orbit.target;
    // Yaw 0 puts the eye on the negative z side of the target and yaw 90 on the positive x side;
    // cos(pitch) shrinks that circle as the eye rises.
    camera.eye = {static_cast<float>(orbit.target[0] + d * std::sin(yaw) * std::cos(pitch)),
                  static_cast<float>(orbit.target[1] + d * std::sin(pitch)),
                  static_cast<float>(orbit.target[2] - d * std::cos(yaw) * std::cos(pitch))};
    camera.up = {0, 1, 0};
    camera.fov_y = 0.8726646f;
    camera.near = 0.5f;
    camera.far = 4000.0f;
    return camera;
}

zvk_core::Result<MatchPreview, std::string> MatchPreview::create(const zvk_render::Gpu& gpu,
                                                                 const zvk_assets::vfs::Vfs& vfs,
                                                                 const std::string& stadium,
                                                                 gpu::TextureFormat format) {
    if (!vfs.exists(fmt::format("stadium/{}/gfx/stadium.fpm", stadium)))
        return zvk_core::fail(fmt::format("stadium/{}: no stadium", stadium));
    auto england = team(vfs, "England");
    if (!england) return zvk_core::fail(england.error());
    auto france = team(vfs, "France");
    if (!france) return zvk_core::fail(france.error());

    arena::MatchSpec spec{stadium, "hoopnorm", {*england, *france}, 1, audio::match_score(stadium),
                          std::nullopt, "skyhp"};
    auto sim = spec.start(vfs, 1);
    if (!sim) return zvk_core::fail(sim.error());

    zvk_render::Renderer renderer = zvk_render::Renderer::create(gpu.device, gpu.queue, format);
    // Before any upload, so that the packs' material shaders apply. The
    // game also lays ZVK_REMASTER over the look; the editor shows the file's.
    renderer.shaders = packs::shaders();
    renderer.remastered = true;
    // The look must be in place before the scene loads, since loading bakes the light probes.
    renderer.look = looks::load(stadium);

    arena::Arena scene = arena::Arena::load(gpu, renderer, vfs, spec, *sim, std::cerr);
    for (int i = 0; i < warm_up_ticks; ++i) {
        sim->step();
        scene.ticked(*sim, sim->tick / 24.0);
    }
    // Read before the return statement moves the match away: 144 ticks give 6.0 seconds.
    const double clock = sim->tick / 24.0;
    return MatchPreview{std::move(*sim), std::move(scene), std::move(spec), std::move(renderer), clock, 0, true};
}

void MatchPreview::advance(double seconds) {
    if (!playing) return;
    // A NaN or negative interval adds nothing.
    if (!(seconds > 0)) seconds = 0;
    // The cap drops the excess for good, so a long stall costs at most 0.25 seconds, six ticks'
    // worth, and is not caught up later.
    carry += std::min(seconds, max_advance);
    while (carry >= tick_seconds) {
        sim.step();
        clock = sim.tick / 24.0;
        arena.ticked(sim, clock);
        carry -= tick_seconds;
    }
}

zvk_render::Camera MatchPreview::draw(const zvk_render::Gpu& gpu, const gpu::TextureView& colour,
                                      const gpu::TextureView& depth, std::uint32_t width, std::uint32_t height,
                                      const std::optional<Orbit>& orbit) {
    // The fraction of a tick already waited: a carry of 0.03 gives 0.03 * 24 = 0.72. It depends on
    // advance leaving less than one tick in carry.
    const float alpha = static_cast<float>(carry / tick_seconds);
    // The frame is prepared even when an orbit follows; the orbit only replaces the camera that it
    // returned.
    zvk_render::Camera camera = arena.frame(gpu, renderer, sim, alpha, clock + alpha / 24.0);
    if (orbit) camera = orbit_camera(*orbit);
    arena.draw_world(gpu, renderer, colour, depth, width, height, sim, camera, alpha);
    return camera;
}

void MatchPreview::relight(const zvk_render::Gpu& gpu) { arena.bake_probes(gpu, renderer, sim); }

std::vector<std::string> MatchPreview::stadiums(const zvk_assets::vfs::Vfs& vfs) {
    std::vector<std::string> names;
    for (const std::string& file : vfs.with_extension("fpm")) {
        const auto parts = parts_of(file);
        // Exactly four parts, so "stadium/z/stadium.fpm" is passed over; the third part may be any
        // folder.
        if (parts.size() != 4) continue;
        if (zvk_core::ascii_lower(parts[0]) != "stadium" || zvk_core::ascii_lower(parts[3]) != "stadium.fpm") continue;
        names.emplace_back(parts[1]);
    }
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return zvk_core::ascii_lower(a) < zvk_core::ascii_lower(b);
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace zvk_game::preview
