/*
 * Turns packed colour words into premultiplied GUI colours, and sorts blend mode numbers into the
 * classes that decide how alpha enters the result.
 */
#include "zvk_studio/screens/canvas/colour.hpp"

#include <algorithm>
#include <cmath>

namespace zvk_studio::screens {

gui::Rgba colour(std::uint32_t word, std::uint8_t blend_class) {
    // Doubled and capped per channel: 0x40 gives 128, while 0x80 gives 256 and is cut to 255.
    // Alpha is taken as it stands.
    const auto doubled = [&](int shift) { return static_cast<std::uint32_t>(std::min<std::uint32_t>(((word >> shift) & 0xFF) * 2, 255)); };
    const std::uint32_t r = doubled(16), g = doubled(8), b = doubled(0), a = word >> 24;
    const auto byte = [](std::uint32_t v) { return static_cast<std::uint8_t>(v); };
    switch (blend_class) {
    case kBlendAlpha: {
        if (a == 0) return {0, 0, 0, 0};
        if (a == 255) return {byte(r), byte(g), byte(b), 255};
        const auto scaled = [&](std::uint32_t c) { return byte(static_cast<std::uint32_t>(std::lround(c * a / 255.0))); };
        return {scaled(r), scaled(g), scaled(b), byte(a)};
    }
    case kBlendAdditive:
        // Zero alpha in a premultiplied colour adds the source and leaves what is behind undimmed.
        // The division truncates, where the alpha class rounds.
        return {byte(r * a / 255), byte(g * a / 255), byte(b * a / 255), 0};
    default:
        return {byte(r), byte(g), byte(b), 255};
    }
}

std::optional<std::uint8_t> blend_class(std::uint8_t mode) {
    switch (mode) {
    case 7: case 8: case 12: case 13: return kBlendAdditive;
    case 0: case 1: case 11: case 14: return kBlendOpaque;
    case 4: case 9: case 19: return std::nullopt;
    default: return kBlendAlpha;
    }
}

}  // namespace zvk_studio::screens
