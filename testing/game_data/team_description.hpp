#pragma once
// England's team description: its names and the cutscene of its special
// move. Also the fuzz target's seed.

#include <string_view>

namespace zvk_testing::game_data {

inline constexpr std::string_view kEnglandDescription =
    "; England\r\n"
    "Name = \"England\"\r\n"
    "  Uber = \"ubeng\"\r\n"
    "Uber = \"later lines do not count\"\r\n";

}  // namespace zvk_testing::game_data
