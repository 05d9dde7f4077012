#pragma once
// Making the cached images of glyphs and their shadows. Internal to the
// text library.

#include <cstdint>
#include <optional>

#include "zvk_text/face_handle.hpp"
#include "zvk_text/glyph_image.hpp"
#include "zvk_text/text_font.hpp"

namespace zvk_text::detail {

// Larger glyphs and images are stored empty: a font list may ask for any
// scale and blur, and a giant bitmap would exhaust memory.
constexpr float largest_em_px = 1024;
constexpr std::int64_t largest_side = 4096;

struct GlyphLook {
    float px = 0;  // em size in pixels
    std::uint32_t glyph = 0;
    std::uint8_t subpixel = 0;
    float slant = 0;  // degrees
    Fill fill;
    std::optional<Shadow> shadow;  // set for the shadow pass
};

GlyphImage make_glyph_image(FaceHandle& face, const GlyphLook& look);

}  // namespace zvk_text::detail
