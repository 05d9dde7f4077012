#pragma once
// What one match is: the stadium, the hoops' stadium, the teams, the skill,
// the music and sound sets and the match folder. Every way of starting a
// match builds one of these and starts it here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::arena {

struct MatchSpec {
    std::string stadium;
    std::string hoops;
    std::array<std::string, 2> teams;
    std::uint32_t skill = 0;
    std::string music;
    std::optional<std::string> sounds;
    std::string desc;

    // The seven fields in order, as a record's debug text.
    std::string debug() const;

    // The match at the ball toss, with each team's tuning script for the
    // skill (capped at 3); the error is `sim::new_match`'s.
    zvk_core::Result<zvk_sim::world::Match, std::string> start(const zvk_assets::vfs::Vfs& vfs,
                                                               std::uint32_t seed) const;

    // "teams/{team}/team_{skill}.cli" of both teams, team 1 first.
    std::array<std::string, 2> tuning_scripts() const;
};

}  // namespace zvk_game::arena
