#pragma once
// The studio's four modes, in the order of its header's tabs.

#include <cstdint>

namespace zvk_studio::app {

enum class Mode : std::uint8_t { Hud = 0, Screens = 1, Looks = 2, Packs = 3 };

}  // namespace zvk_studio::app
