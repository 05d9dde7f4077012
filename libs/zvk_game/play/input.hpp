#pragma once
// The human team's input of one tick from the controls' pad: the sticks
// turned into pitch directions by the camera's horizontal forward, and the
// button slots into the input's flags.

#include <array>
#include <cstdint>

#include "zvk_sim/human.hpp"
#include "zvk_sim/race.hpp"

namespace zvk_game::play {

// (x, z) of the camera's view along the ground, unit length.
using Forward = std::array<double, 2>;

// Slots 18 and 19 count only with `extended`.
zvk_sim::human::Input team_input(const zvk_sim::human::Pad& pad, const Forward& forward, bool extended);

// The boost-hold counter after a tick: the held ticks counted up, minus
// that count on the first tick without boost, then 0.
std::int32_t boost_hold(std::int32_t count, bool held);

// The seeker race's pad: the first stick, boost, and grab on Action or
// slot 14.
zvk_sim::race::SeekerPad seeker_pad(const zvk_sim::human::Pad& pad);

// The held and pressed flags of a button slot (12 to 22).
bool held(const zvk_sim::human::Pad& pad, std::size_t slot);
bool pressed(const zvk_sim::human::Pad& pad, std::size_t slot);

}  // namespace zvk_game::play
