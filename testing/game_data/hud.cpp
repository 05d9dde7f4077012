#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/fsh_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/numerals.hpp"
#include "zvk_formats/fsh.hpp"

namespace zvk_testing::game_data {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

std::vector<std::uint8_t> bank_of(std::uint16_t width, std::uint16_t height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> bgra(rgba.size());
    for (std::size_t k = 0; k + 3 < rgba.size(); k += 4) {
        bgra[k] = rgba[k + 2];
        bgra[k + 1] = rgba[k + 1];
        bgra[k + 2] = rgba[k];
        bgra[k + 3] = rgba[k + 3];
    }
    return write_fsh({{"hud", {fsh_pixels(zvk_formats::fsh::kDirect32, width, height, {bgra})}}});
}

// One 32-bit image of one colour, with `spot` at column 95, row 8 when the
// image is that large (where a team bar's colour is read).
std::vector<std::uint8_t> solid_bank(std::uint16_t width, std::uint16_t height, Rgba colour, Rgba spot) {
    std::vector<std::uint8_t> rgba;
    for (std::uint16_t y = 0; y < height; ++y)
        for (std::uint16_t x = 0; x < width; ++x) {
            const Rgba& c = (x == 95 && y == 8) ? spot : colour;
            rgba.insert(rgba.end(), c.begin(), c.end());
        }
    return bank_of(width, height, rgba);
}

}  // namespace

void write_hud(Sink& sink) {
    const auto put = [&](const std::string& name, Rgba colour) {
        sink.put("root/HUD/" + name + ".fsh", solid_bank(8, 8, colour, colour));
    };
    const auto numerals = numeral_pictures();
    if (!numerals) return sink.fail(numerals.error());
    for (int d = 0; d < 10; ++d)
        sink.put(fmt::format("root/HUD/ZVK_GUI_Numerals{}_execversion.fsh", d),
                 bank_of(numeral_side, numeral_side, (*numerals)[static_cast<std::size_t>(d)]));
    put("topbar", {230, 230, 240, 255});
    put("topbar_white_alpha", {255, 255, 255, 160});
    put("ZVK_GUI_WhisketLeft", {250, 210, 40, 255});
    put("ZVK_GUI_WhisketRight", {250, 210, 40, 255});
    put("whisket_glow", {255, 240, 150, 128});
    put("dodge_button_active", {60, 200, 90, 255});
    put("rammet_button_active", {200, 80, 60, 255});
    put("specialmove_button_active", {120, 90, 220, 255});
    put("STO_buttons_empty", {90, 90, 90, 200});
    put("seeker_power_indicator", {200, 200, 210, 255});
    put("seeker_power_bar_green", {40, 220, 60, 255});
    put("seeker_power_bar_red", {230, 40, 40, 255});
    put("Challenge_button_green", {40, 220, 60, 255});
    put("Challenge_button_yellow", {240, 220, 40, 255});
    put("Challenge_button_red", {230, 40, 40, 255});
    put("Challenge_button_empty", {120, 120, 120, 200});

    // Each team's bar, its colour at the pixel the HUD reads it from.
    const Rgba bar{235, 235, 235, 255};
    sink.put("teams/England/ZVK_GUI_WhisketBar.fsh", solid_bank(128, 16, bar, {204, 102, 0, 255}));
    sink.put("teams/France/ZVK_GUI_WhisketBar.fsh", solid_bank(128, 16, bar, {0, 51, 153, 255}));
}

}  // namespace zvk_testing::game_data
