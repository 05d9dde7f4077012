#pragma once
// The orbit camera the model viewer and the shot tool share: around the
// first model's box at a yaw, pitch and zoom, and for the shot optionally
// carried over to another point.

#include <array>
#include <optional>
#include <utility>

#include "zvk_assets/model.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_render/gpu.hpp"

namespace zvk_game {

using Bounds = std::optional<std::pair<zvk_assets::model::Vec3, zvk_assets::model::Vec3>>;

// Degrees and a factor on the distance that shows the whole box.
struct Orbit {
    float yaw = 30;
    float pitch = 15;
    float zoom = 1;
};

inline constexpr float min_zoom = 0.05f;
inline constexpr float max_zoom = 50.0f;

// The command line's starting camera with the zoom clamped as the wheel
// clamps it; none when a yaw, pitch, zoom or look-at value is not finite.
std::optional<Orbit> starting_orbit(const Args& args);

// Without bounds the box from (-1, -1, -1) to (1, 1, 1). With `look_at`
// eye and target move by the same offset, so the direction is kept.
zvk_render::Camera frame(const Bounds& bounds, const Orbit& orbit,
                         const std::optional<std::array<float, 3>>& look_at = std::nullopt);

}  // namespace zvk_game
