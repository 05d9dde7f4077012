#pragma once
// The human teams' input of one front-end match tick, from the pad states
// and the match camera's view along the ground.

#include <optional>

#include "zvk_game/fematch/run.hpp"
#include "zvk_sim/human.hpp"

namespace zvk_game::fematch {

// The sticks turned by the view (c, s); the combo flags only while
// `combos` (the match's combo switch) is on.
zvk_sim::human::Input make_input(const zvk_sim::human::Pad& pad, const View& view, bool combos);

// Every human team's input, boost hold and seeker-race pad for this tick.
// The second team plays on the second pad state only when both teams are
// human and a second gamepad is stored in it. The first pad state's input
// when any team is human.
std::optional<zvk_sim::human::Input> drive_humans(MatchRun& run, const View& view);

// No button held or pressed, and both sticks numbers.
bool let_go(const zvk_sim::human::Pad& pad);

}  // namespace zvk_game::fematch
