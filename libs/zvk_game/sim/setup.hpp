#pragma once
// Every match of the game is built here from the game data: the console
// scripts in their fixed order, the height maps, the flight spline, the
// formation motions, the match description, momentum and the toss.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::sim {

using Built = std::pair<zvk_sim::world::Match, zvk_sim::console::Console>;

// The match at the ball toss and the console it was built from. Messages
// go to standard error; the error is a stadium spline file that does not
// read or parse.
zvk_core::Result<Built, std::string> new_match(const zvk_assets::vfs::Vfs& vfs, const std::array<std::string, 2>& teams,
                                               std::string_view stadium, std::string_view folder, std::uint32_t seed);

// The pack team-tuning name: the path's second component, slash or
// backslash separating; empty without a separator.
std::string tuning_team(std::string_view script);

// Hands the team to the human player: its flag set, and the computer's
// human and carrier states cleared, so that its first input starts afresh.
void make_human(zvk_sim::world::Team& team);

}  // namespace zvk_game::sim
