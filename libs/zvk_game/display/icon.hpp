#pragma once
// The game window's icon.

#include <cstdint>
#include <optional>
#include <vector>

namespace zvk_game::display {

struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // 8-bit samples, rows top first
    bool operator==(const Icon&) const = default;
};

// A 512 x 512 hoop and ball, drawn here rather than kept as a picture file.
std::optional<Icon> icon();

}  // namespace zvk_game::display
