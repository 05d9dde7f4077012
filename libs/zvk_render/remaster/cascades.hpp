#pragma once
// The sun's direction and the three cascades of its shadow map, fitted to
// the camera's view every frame. Plain values; no GPU here.

#include <array>

#include "zvk_render/gpu.hpp"
#include "zvk_render/remaster/maths.hpp"
#include "zvk_render/remaster/settings.hpp"

namespace zvk_render {
struct Light;
}

namespace zvk_render::remaster {

inline constexpr float shadow_map_size = 2048.0f;

struct CascadeSet {
    std::array<Mat4, 3> matrices{};  // world to the cascade's clip space
    std::array<float, 3> far_ends{};  // in view depth
    std::array<float, 3> texels{};  // one texel's world size
};

// The sun light's direction, normalised (a default when it cannot be),
// then turned and raised by the look's `sun_turn` and `sun_raise` degrees.
V3 sun_direction(const Light& sun, const Settings& look);

// `aspect` is the drawn rectangle's width over its height.
CascadeSet fit_cascades(const Camera& camera, float aspect, const V3& sun, const Settings& look);

}  // namespace zvk_render::remaster
