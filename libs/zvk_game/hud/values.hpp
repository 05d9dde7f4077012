#pragma once
// The named values the two HUD scenes read, filled from the match or the
// challenge each frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "zvk_hud/values.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::hud {

// A ring marker of the passing challenge, in the 640 x 480 design space.
struct Ring {
    std::array<float, 4> colour{};
    float x = 0;
    float y = 0;
    float radius = 0;
};

// What the challenge scene shows of a running challenge.
struct Challenge {
    std::int32_t kind = 0;        // 1 to 6
    std::int32_t clock = 0;       // ticks: through the start countdown, then again from 0
    bool counting = false;        // the challenge is in its start countdown
    std::span<const std::uint32_t> results;  // one per pass done
};

// A team's colour from its bar texture, when that texture loaded.
using TeamColour = std::optional<std::array<float, 3>>;

// Whole seconds on the challenge's clock, never negative.
std::int32_t clock_seconds(std::int32_t ticks);
// 3, 2, 1 over the 72 ticks of the start countdown.
std::int32_t countdown(std::int32_t ticks);

zvk_hud::Values challenge_values(const zvk_hud::Scene& scene, const Challenge& challenge);

// `teams` are the two team folder names, home first.
zvk_hud::Values match_values(const zvk_hud::Scene& scene, const zvk_sim::world::Match& match,
                             const std::array<std::string_view, 2>& teams, const std::array<TeamColour, 2>& colours);

}  // namespace zvk_game::hud
