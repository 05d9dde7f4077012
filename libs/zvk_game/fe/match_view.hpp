#pragma once
// What the painter is handed while a match from the front-end flow runs:
// the match to draw under the screens.

#include <array>
#include <cstdint>

#include "zvk_game/arena/match_spec.hpp"
#include "zvk_sim/challenge.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::fe {

// Borrowed for one paint; the live game owns everything it points at.
struct MatchView {
    const zvk_sim::world::Match& match;
    const arena::MatchSpec& spec;
    double fraction = 0;  // of the current tick
    double clock = 0;     // match seconds
    const zvk_sim::challenge::Challenge* challenge = nullptr;  // a challenge run's
    std::array<std::uint32_t, 2> hud_words{};  // handed to the HUD as they are
    float darkness = 0;
    float hud_opacity = 1;
};

}  // namespace zvk_game::fe
