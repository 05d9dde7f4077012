#pragma once
// One rasterised glyph or glyph shadow, and the blur that softens shadows.

#include <cstdint>
#include <vector>

namespace zvk_text {

struct GlyphImage {
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows top to bottom
    std::int32_t left = 0;  // pen position to the left edge, pixels
    std::int32_t top = 0;   // baseline up to the top edge, pixels
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool empty() const { return width == 0 || height == 0; }
};

// Two passes of a box of 2r + 1 pixels, each along rows then columns;
// pixels outside the buffer count as 0. `values` holds width x height.
void blur_twice(std::vector<float>& values, std::uint32_t width, std::uint32_t height, std::uint32_t radius);

}  // namespace zvk_text
