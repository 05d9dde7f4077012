#pragma once
// A small match runner for the studio's look editor: England against
// France, both played by the simulation, in the stadium whose look is
// edited, with a renderer of its own whose look and remastered switch the
// editor sets every frame. It also lists the stadiums of the game data.
//
// Main thread only; it shares the studio window's GPU device and queue.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/gpu.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_game/arena/arena.hpp"
#include "zvk_game/arena/match_spec.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/renderer.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::preview {

// The look editor's free camera: degrees round the vertical axis and above
// the horizon, the distance from the point looked at, and that point.
struct Orbit {
    float yaw = 30;
    float pitch = 25;
    float distance = 160;
    std::array<float, 3> target{0, 15, 0};
};

// The camera looking at the orbit's target from its yaw, pitch and
// distance: field of view 50 degrees, near 0.5, far 4000.
zvk_render::Camera orbit_camera(const Orbit& orbit);

// The real time that one call to `advance` takes at most.
inline constexpr double max_advance = 0.25;

struct MatchPreview {
    zvk_sim::world::Match sim;
    arena::Arena arena;
    arena::MatchSpec spec;
    zvk_render::Renderer renderer;
    double clock = 0;  // match seconds of the last tick
    double carry = 0;  // real seconds received but not yet stepped
    bool playing = true;

    // Fails with "stadium/{}: no stadium" without the stadium's model, or
    // with "no team folder teams/{}" for a team; the scene's own problems
    // are told on standard error and do not fail it. Slow: the stadium is
    // loaded, its probes baked and six seconds of the match played.
    static zvk_core::Result<MatchPreview, std::string> create(const zvk_render::Gpu& gpu,
                                                              const zvk_assets::vfs::Vfs& vfs,
                                                              const std::string& stadium,
                                                              gpu::TextureFormat format);

    // Steps the match by real time, at most `max_advance` a call, while
    // playing; the rest of a tick is carried to the next call.
    void advance(double seconds);

    // The scene at the moment between ticks that the carry reaches, drawn
    // with the match's camera or, given an orbit, the free one. Gives the
    // camera drawn with.
    zvk_render::Camera draw(const zvk_render::Gpu& gpu, const gpu::TextureView& colour, const gpu::TextureView& depth,
                            std::uint32_t width, std::uint32_t height, const std::optional<Orbit>& orbit);

    // The light probes baked again with the renderer's current look.
    void relight(const zvk_render::Gpu& gpu);

    // The folder names of "stadium/{name}/{any}/stadium.fpm" files, sorted
    // by their lower-case form, exact repeats dropped.
    static std::vector<std::string> stadiums(const zvk_assets::vfs::Vfs& vfs);
};

}  // namespace zvk_game::preview
