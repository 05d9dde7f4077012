#pragma once
// What the painter is handed each frame besides the front end's drawing:
// the two data-store values for the backdrop's flags, and, while a match
// from the front-end flow runs, the match to draw under the screens.

#include <array>
#include <cstdint>

#include "zvk_game/arena/match_spec.hpp"
#include "zvk_sim/challenge.hpp"
#include "zvk_sim/world.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_game::fe {

// Handed on to the backdrop's flags, which decide what the values select.
struct FlagStore {
    std::uint8_t match_type = 0;  // low byte of "MatchType", 0 when absent
    bool marked = false;          // the entry 0x8817337D is there with a non-zero low byte
    bool operator==(const FlagStore&) const = default;
};

inline constexpr std::uint32_t match_type_entry = 0x0131D63E;
inline constexpr std::uint32_t flag_mark_entry = 0x8817337D;

FlagStore flag_store(const zvk_vrell::frontend::FrontEnd& front, const zvk_vrell::vm::Vm& vm);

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
