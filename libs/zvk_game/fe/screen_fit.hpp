#pragma once
// What the front-end tools and the painter share about showing the 512 x
// 512 front-end screen: where it lands in a target, and how many frames a
// tool's --time runs.

#include <cstdint>
#include <optional>
#include <string_view>

#include "zvk_vrell/draw/fit.hpp"

namespace zvk_game::fe {

// The whole screen stretched over the target when ZVK_STRETCH_SCREEN is
// exactly "1", else the screen at 4:3 in the middle.
zvk_vrell::draw::Fit screen_fit(std::uint32_t width, std::uint32_t height);
// The same with the variable's value given (none: unset).
zvk_vrell::draw::Fit screen_fit(std::uint32_t width, std::uint32_t height, std::optional<std::string_view> stretch);

// 24 a second of `seconds`, the fraction dropped, at least 1; 48 (two
// seconds) for no time, 0, a negative number or NaN.
std::uint64_t frame_count(double seconds);

}  // namespace zvk_game::fe
