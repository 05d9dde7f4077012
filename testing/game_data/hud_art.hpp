#pragma once
// The in-match HUD's pictures, drawn as a game's HUD art is: shaded,
// outlined and edged with soft alpha, each on a canvas of the size the HUD
// scene's texture coordinates expect.

#include "testing/game_data/paint.hpp"

namespace zvk_testing::game_data {

// "topbar_white_alpha": a glossy white panel in the top-left 142 x 43 of a
// 256 x 64 picture, which the HUD tints with the team's colour.
Canvas score_box_fill();

// "topbar": the score box's bevelled gold rim in the top-left 128 x 50 of a
// 512 x 64 picture, clear inside so that the tinted panel shows through.
Canvas score_box_frame();

// "ZVK_GUI_WhisketLeft": the power marker, a golden ball leading with its
// wing trailing back over the bar's tip, 64 x 64. The right marker is the
// same picture mirrored (`mirrored`).
Canvas power_marker();
Canvas mirrored(const Canvas& canvas);

// "whisket_glow": a soft golden glow, 64 x 64.
Canvas marker_glow();

// A team's "ZVK_GUI_WhisketBar": a glossy bar of its colour in the top-left
// 95 x 12 of 128 x 16, with the colour itself at column 95, row 8, where
// the HUD reads a team's colour.
Canvas power_bar(Rgba team);

// The move cards and the challenge's pass buttons: a round bevelled badge
// of `base`, 32 x 32, with its symbol in white.
enum class Symbol { none, swerve, burst, star, tick, cross };
Canvas badge(Rgba base, Symbol symbol);
// "STO_buttons_empty" and "Challenge_button_empty": a dim, hollow badge.
Canvas empty_badge();

// "seeker_power_indicator": the seeker's gauge, a glass tube over a round
// dial, 64 x 256; its channel lies where the scene's level fill is drawn.
Canvas gauge_frame();
// A gauge's level fill of `base`, 16 x 128, lit like a rod of liquid.
Canvas gauge_level(Rgba base);

}  // namespace zvk_testing::game_data
