/*
 * Fits the front-end screen into a target and turns a time into a number of frames; the shorter
 * overload reads the environment and leaves the choice to the other.
 */
#include "zvk_game/fe/screen_fit.hpp"

#include <cmath>
#include <cstdlib>

namespace zvk_game::fe {

zvk_vrell::draw::Fit screen_fit(std::uint32_t width, std::uint32_t height) {
    const char* stretch = std::getenv("ZVK_STRETCH_SCREEN");
    return screen_fit(width, height, stretch ? std::optional<std::string_view>(stretch) : std::nullopt);
}

zvk_vrell::draw::Fit screen_fit(std::uint32_t width, std::uint32_t height, std::optional<std::string_view> stretch) {
    if (stretch == "1") return {};
    return zvk_vrell::draw::Fit::four_three(width, height);
}

std::uint64_t frame_count(double seconds) {
    // Written as a negation so that NaN, which fails every comparison, lands here too.
    if (!(seconds > 0)) return 48;
    const double frames = std::floor(24.0 * seconds);
    if (frames < 1) return 1;
    // 2^64 as a double: anything at or above it saturates.
    if (frames >= 18446744073709551616.0) return UINT64_MAX;
    // In range by now, so the conversion is defined.
    return static_cast<std::uint64_t>(frames);
}

}  // namespace zvk_game::fe
