#pragma once
// The HUD's numeral pictures: each digit drawn by the text renderer.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_testing::game_data {

constexpr std::uint32_t numeral_side = 64;

// Ten RGBA pictures of numeral_side square, rows top down: the digits 0 to
// 9 in DejaVu Sans Bold, gold with a drop shadow, on a clear ground. An
// error names the font file when it does not load.
zvk_core::Result<std::array<std::vector<std::uint8_t>, 10>, std::string> numeral_pictures();

}  // namespace zvk_testing::game_data
