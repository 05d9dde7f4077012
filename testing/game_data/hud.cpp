/*
 * Fills the sink with the HUD's pictures, one .fsh bank per picture. The ten numerals arrive as
 * ready pixel bytes and go through bank_of, while the other pictures are drawn as canvases and
 * packed by canvas_bank. The shared HUD art lands under root/HUD, and each team's power bar in
 * that team's own folder.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/fsh_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/hud_art.hpp"
#include "testing/game_data/numerals.hpp"
#include "testing/game_data/paint.hpp"
#include "zvk_formats/fsh.hpp"

namespace zvk_testing::game_data {
namespace {

// Swaps red and blue in each pixel, so {204, 102, 0, 255} is stored as {0, 102, 204, 255}, then
// wraps the result as a bank's single direct 32-bit picture.
std::vector<std::uint8_t> bank_of(std::uint16_t width, std::uint16_t height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> bgra(rgba.size());
    // The k + 3 bound keeps an incomplete last pixel from being read past the end.
    for (std::size_t k = 0; k + 3 < rgba.size(); k += 4) {
        bgra[k] = rgba[k + 2];
        bgra[k + 1] = rgba[k + 1];
        bgra[k + 2] = rgba[k];
        bgra[k + 3] = rgba[k + 3];
    }
    return write_fsh({{"hud", {fsh_pixels(zvk_formats::fsh::kDirect32, width, height, {bgra})}}});
}

}  // namespace

void write_hud(Sink& sink) {
    // The HUD reads the first picture only, so the banks carry no mips.
    const auto put = [&](const std::string& path, const Canvas& canvas) { sink.put(path + ".fsh", canvas_bank("hud", canvas, 1)); };
    const auto put_hud = [&](const std::string& name, const Canvas& canvas) { put("root/HUD/" + name, canvas); };
    const auto numerals = numeral_pictures();
    // Checked before the first put, so a failure here adds none of the HUD's files to the sink.
    if (!numerals) return sink.fail(numerals.error());
    for (int d = 0; d < 10; ++d)
        sink.put(fmt::format("root/HUD/ZVK_GUI_Numerals{}_execversion.fsh", d),
                 bank_of(numeral_side, numeral_side, (*numerals)[static_cast<std::size_t>(d)]));
    put_hud("topbar", score_box_frame());
    put_hud("topbar_white_alpha", score_box_fill());
    // Drawn once and flipped for the right side, so the two markers match down to their grain.
    const Canvas marker = power_marker();
    put_hud("ZVK_GUI_WhisketLeft", marker);
    put_hud("ZVK_GUI_WhisketRight", mirrored(marker));
    put_hud("whisket_glow", marker_glow());
    put_hud("dodge_button_active", badge({60, 190, 90, 255}, Symbol::swerve));
    put_hud("rammet_button_active", badge({205, 70, 50, 255}, Symbol::burst));
    put_hud("specialmove_button_active", badge({125, 85, 220, 255}, Symbol::star));
    put_hud("STO_buttons_empty", empty_badge());
    put_hud("seeker_power_indicator", gauge_frame());
    put_hud("seeker_power_bar_green", gauge_level({40, 210, 70, 255}));
    put_hud("seeker_power_bar_red", gauge_level({225, 45, 40, 255}));
    put_hud("Challenge_button_green", badge({40, 200, 70, 255}, Symbol::tick));
    put_hud("Challenge_button_yellow", badge({235, 200, 40, 255}, Symbol::none));
    put_hud("Challenge_button_red", badge({220, 45, 40, 255}, Symbol::cross));
    put_hud("Challenge_button_empty", empty_badge());

    // Each team's bar, in the colour the HUD reads from it for the team.
    put("teams/England/ZVK_GUI_WhisketBar", power_bar({204, 102, 0, 255}));
    put("teams/France/ZVK_GUI_WhisketBar", power_bar({0, 51, 153, 255}));
}

}  // namespace zvk_testing::game_data
