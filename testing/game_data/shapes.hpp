#pragma once
// The plain shapes and texture banks the areas build their models from.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fpm_writer.hpp"

namespace zvk_testing::game_data {

// A flat quad of side `size` on the plane `normal_axis` = `offset`, with its
// texture coordinates repeated `repeat` times.
fpm::Draw quad(int normal_axis, float offset, float size, float repeat, std::uint32_t material);

fpm::Model model_of(std::vector<std::string> textures, std::vector<fpm::Draw> draws);

// An 8 by 8 two-colour check with its mip chain down to 1 by 1.
std::vector<std::uint8_t> check_bank(std::string_view image, std::array<std::uint8_t, 4> a,
                                     std::array<std::uint8_t, 4> b);

}  // namespace zvk_testing::game_data
