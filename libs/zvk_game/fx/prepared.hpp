#pragma once
// A material's stages resolved for one frame: texture id, alpha and the
// texture-coordinate animation depend only on the stage and the clock, so
// the drawing works them out once per material instead of once per quad.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "zvk_game/fx/fx.hpp"

namespace zvk_game::fx {

float wave_value(const Wave& wave, float clock);

struct PreparedStage {
    const Stage* stage = nullptr;
    std::uint64_t texture = 0;
    float alpha = 1;
    float cos_a = 1, sin_a = 0;  // of the turn
    bool rotated = false;
    float stretch = 1;  // divides the coordinates when `stretched`
    bool stretched = false;
    float du = 0.5f, dv = 0.5f;  // centre back plus scroll
};

// The stages that have a texture, in order.
std::vector<PreparedStage> prepare(const Fx& fx, std::span<const Stage> stages);

// One quad per prepared stage; none that would hold a value that is not finite.
void emit(std::vector<zvk_render::effects::EffectQuad>& out, std::span<const PreparedStage> stages,
          const std::array<Corner, 4>& corners, const std::array<Rgba, 4>& colours);

}  // namespace zvk_game::fx
