#pragma once
// The fade around a restart of play in a front-end match: out over 18
// ticks after a goal (dark at once when a special or uber move scored it),
// dark until the kick-off with nothing else holding the picture, then in
// over 12 ticks.

#include <cstdint>

#include "zvk_sim/world.hpp"

namespace zvk_game::restart {

enum class Phase : std::uint8_t { Idle = 0, FadingOut = 1, Dark = 2, FadingIn = 3 };

struct Restart {
    Phase phase = Phase::Idle;
    std::uint32_t count = 0;  // ticks in the phase
    std::uint64_t seen = 0;   // match events scanned
    bool pending = false;     // the kick-off came: play may restart

    // One tick over the match's new events; `busy` (a cutscene queued or
    // playing) keeps it dark. True on the tick at which play restarts.
    bool tick(const zvk_sim::world::Match& match, bool busy);
    // How dark the fade makes the picture, 0 to 1.
    float amount() const;
};

}  // namespace zvk_game::restart
