#pragma once
// The flyer's clip table: 18 rows of clip names by kind (0 keepers and
// chasers, 1 the seeker, 2 beaters) and variant (1 while holding the
// Lobbet), and the clips that play slower than asked.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zvk_game::flyer {

inline constexpr std::size_t kRows = 18;

// Kinds above 2 read as beaters.
std::string_view clip_name(std::size_t row, std::uint8_t kind, std::uint8_t variant);

// 0.5 or 0.3 for the four slow clips (ASCII case ignored), else 1.
float speed_factor(std::string_view name);

// One of the four brake clips of row 5 (ASCII case ignored).
bool is_brake(std::string_view name);

}  // namespace zvk_game::flyer
