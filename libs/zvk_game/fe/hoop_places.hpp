#pragma once
// Where the front end's backdrop stadium puts its six hoops: the match
// rules' goal scale and height of its own match script.

#include <array>

#include "zvk_assets/vfs.hpp"

namespace zvk_game::fe {

inline constexpr const char* kBackdropMatchScript = "stadium/sum_fe/game/match.cli";

// Six translations in the simulation's hoop order; scale 1 and height 0
// without the script or its values.
std::array<std::array<float, 16>, 6> hoop_places(const zvk_assets::vfs::Vfs& vfs);

}  // namespace zvk_game::fe
