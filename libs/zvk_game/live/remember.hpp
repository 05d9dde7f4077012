#pragma once
// What the live game writes back into the player's settings file: the
// size of a display mode the front end picked and its sound levels. A
// file that cannot be written prints "settings: {}"; the new values stay
// in memory.

#include <cstdint>
#include <ostream>

#include "zvk_settings/settings.hpp"

namespace zvk_game::live {

void remember_display_size(std::uint32_t width, std::uint32_t height, std::ostream& err);
void remember_levels(const zvk_settings::Sound& levels, std::ostream& err);

}  // namespace zvk_game::live
