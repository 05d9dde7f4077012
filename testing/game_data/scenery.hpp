#pragma once
// The shared pieces of the synthetic stadiums.

#include <cstdint>
#include <vector>

namespace zvk_testing::game_data {

// A hoop's ring, in the units of the match.
inline constexpr float kHoopRadius = 2.4f;

// The ring, facing along x (towards the pitch), textured "hoop".
std::vector<std::uint8_t> hoop_model();
std::vector<std::uint8_t> hoop_bank();

}  // namespace zvk_testing::game_data
