#pragma once
// The title screen's pictures, painted at any size: the disc's banks hold
// small ones, the front end's pack its remastered ones.

#include "testing/game_data/paint.hpp"

namespace zvk_testing::game_data {

// A dusk sky over a pitch's edge, `width` by `height` pixels; `detailed`
// adds stars, the far stands' lights and a grain that only a large picture
// shows.
Canvas title_backdrop(int width, int height, bool detailed);

// The game's crest, a ring of colour `ring` on a dark shield, `width` by
// `height` pixels (the shield is round in the smaller side).
Canvas title_crest(int width, int height, Rgba ring);

// The menu's entries as 64 x 32 buttons, a dark plate in a gold frame
// with a sign: 0 a ball flying through a hoop (the exhibition match), 1 a
// ring target (training), 2 three sliders (options).
Canvas menu_button(int sign);

}  // namespace zvk_testing::game_data
