#pragma once
// PNG bytes to unmultiplied 8-bit RGBA for the style's art.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zvk_style {

struct Picture {
    std::vector<std::uint8_t> pixels;  // width * height * 4, rows top first
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Nothing when the bytes are not a PNG this reads, or when the picture
// would take more than 64 MiB decoded; prints nothing.
std::optional<Picture> decode_png(std::span<const std::uint8_t> bytes);

}  // namespace zvk_style
