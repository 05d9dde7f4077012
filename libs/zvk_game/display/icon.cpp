#include "zvk_game/display/icon.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zvk_game::display {

std::optional<Icon> icon() {
    constexpr std::uint32_t size = 512;
    Icon out{size, size, std::vector<std::uint8_t>(std::size_t{size} * size * 4, 0)};
    // Distances squared from the centre, in pixels: a ring with a ball in it
    // on a clear background.
    constexpr int centre = size / 2;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const int dx = static_cast<int>(x) - centre;
            const int dy = static_cast<int>(y) - centre;
            const int d2 = dx * dx + dy * dy;
            std::array<std::uint8_t, 4> colour{};
            if (d2 >= 200 * 200 && d2 < 244 * 244) {
                colour = {235, 120, 30, 255};
            } else if (d2 < 120 * 120) {
                colour = {40, 80, 170, 255};
            }
            std::copy(colour.begin(), colour.end(), &out.rgba[(std::size_t{y} * size + x) * 4]);
        }
    }
    return out;
}

}  // namespace zvk_game::display
