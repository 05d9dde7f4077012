#pragma once
// The ball zone of team p's play, shared by the music router and the match
// sounds: 0 rear goal area, 1 attack zone, 2 own half, 3 forward half,
// 4 nobody has the ball.

#include <cstdint>

#include "zvk_sim/world.hpp"

namespace zvk_game::audio {

std::uint8_t ball_zone(const zvk_sim::world::Match& match);

}  // namespace zvk_game::audio
