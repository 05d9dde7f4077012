/*
 * Turns the command line's angles and zoom into an orbit, and an orbit with a box into a camera.
 * The box is treated as the sphere around it, so the distance does not depend on the viewing
 * direction.
 */
#include "zvk_game/tools/framing.hpp"

#include <algorithm>
#include <cmath>

namespace zvk_game {

std::optional<Orbit> starting_orbit(const Args& args) {
    bool finite = std::isfinite(args.yaw) && std::isfinite(args.pitch) && std::isfinite(args.zoom);
    if (args.look_at) {
        for (float v : *args.look_at) finite = finite && std::isfinite(v);
    }
    if (!finite) return std::nullopt;
    // clamp would let a NaN through, so the check has to come first.
    return Orbit{args.yaw, args.pitch, std::clamp(args.zoom, min_zoom, max_zoom)};
}

zvk_render::Camera frame(const Bounds& bounds, const Orbit& orbit, const std::optional<std::array<float, 3>>& look_at) {
    const auto [lo, hi] = bounds.value_or(std::pair{zvk_assets::model::Vec3{-1, -1, -1}, zvk_assets::model::Vec3{1, 1, 1}});
    std::array<float, 3> centre{};
    float diagonal = 0;
    for (int i = 0; i < 3; ++i) {
        centre[i] = (lo[i] + hi[i]) * 0.5f;
        diagonal += (hi[i] - lo[i]) * (hi[i] - lo[i]);
    }
    // The lower limit keeps a box of no size from giving a distance of zero.
    const float radius = std::max(std::sqrt(diagonal) * 0.5f, 0.001f);
    const float yaw = orbit.yaw * 0.017453292f;
    const float pitch = orbit.pitch * 0.017453292f;
    // 0.34202012 is the sine of 20 degrees, half the 40 degree field of view set below: at this
    // distance the sphere just touches the view's edges.
    const float distance = radius / 0.34202012f / orbit.zoom;
    const std::array<float, 3> along{std::cos(pitch) * std::sin(yaw), std::sin(pitch), -std::cos(pitch) * std::cos(yaw)};

    zvk_render::Camera camera;
    for (int i = 0; i < 3; ++i) camera.eye[i] = centre[i] + distance * along[i];
    camera.target = centre;
    // Beyond about 87.4 degrees the view runs almost along y, which could no longer serve as up.
    camera.up = std::abs(std::sin(pitch)) > 0.999f ? std::array<float, 3>{0, 0, 1} : std::array<float, 3>{0, 1, 0};
    camera.fov_y = 0.6981317f;
    camera.near = 0.01f * distance;
    camera.far = distance + 4 * radius;
    if (look_at) {
        for (int i = 0; i < 3; ++i) camera.eye[i] = (*look_at)[i] + (camera.eye[i] - centre[i]);
        camera.target = *look_at;
    }
    return camera;
}

}  // namespace zvk_game
