#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/fsh_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/paint.hpp"
#include "zvk_formats/fsh.hpp"

namespace zvk_testing::game_data {
namespace {

// One 32-bit image of one colour, with `spot` at column 95, row 8 when the
// image is that large (where a team bar's colour is read).
std::vector<std::uint8_t> solid_bank(std::uint16_t width, std::uint16_t height, Rgba colour, Rgba spot) {
    std::vector<std::uint8_t> bgra;
    for (std::uint16_t y = 0; y < height; ++y)
        for (std::uint16_t x = 0; x < width; ++x) {
            const Rgba& c = (x == 95 && y == 8) ? spot : colour;
            bgra.insert(bgra.end(), {c[2], c[1], c[0], c[3]});
        }
    return write_fsh({{"hud", {fsh_pixels(zvk_formats::fsh::kDirect32, width, height, {bgra})}}});
}

// The digit `d` as seven dark bars on the numeral's colour, a little
// slanted, the way a scoreboard draws it.
std::vector<std::uint8_t> digit_bank(int d, Rgba colour) {
    Canvas c(32, 32, colour);
    // Segments a (top) to g (middle), as which digits light them.
    constexpr const char* kLit[] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    const float l = 10, r = 22, t = 5, m = 16, b = 27, k = 0.12f;  // k: the slant
    const auto x = [&](float px, float py) { return px + (m - py) * k; };
    const Rgba ink{30, 22, 12, 255};
    const auto bar = [&](float x0, float y0, float x1, float y1) { c.line(x(x0, y0), y0, x(x1, y1), y1, 3.2f, ink); };
    for (const char* s = kLit[d]; *s; ++s) {
        switch (*s) {
            case 'a': bar(l, t, r, t); break;
            case 'b': bar(r, t, r, m); break;
            case 'c': bar(r, m, r, b); break;
            case 'd': bar(l, b, r, b); break;
            case 'e': bar(l, m, l, b); break;
            case 'f': bar(l, t, l, m); break;
            default: bar(l, m, r, m); break;
        }
    }
    return canvas_bank("hud", c);
}

}  // namespace

void write_hud(Sink& sink) {
    const auto put = [&](const std::string& name, Rgba colour) {
        sink.put("root/HUD/" + name + ".fsh", solid_bank(8, 8, colour, colour));
    };
    for (int d = 0; d < 10; ++d)
        sink.put(fmt::format("root/HUD/ZVK_GUI_Numerals{}_execversion.fsh", d),
                 digit_bank(d, {255, static_cast<std::uint8_t>(200 - 10 * d), 60, 255}));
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
