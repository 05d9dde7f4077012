#pragma once
// The identity of one cached glyph image, and the hash callers name its
// texture by.

#include <cstdint>
#include <functional>
#include <string_view>

namespace zvk_text {

struct GlyphKey {
    std::uint64_t face = 0;     // the face's id in its face set
    std::uint32_t size = 0;     // pixel em size in quarter pixels
    std::uint16_t glyph = 0;    // glyph id in that face
    std::uint8_t subpixel = 0;  // horizontal position, 0 to 3 quarters
    bool shadow = false;        // the glyph's drop shadow, not the glyph
    std::uint64_t style = 0;    // digest of fill, shadow and slant

    // SipHash-1-3 with an all-zero key over the fields in declared order as
    // little-endian bytes: the same in every run.
    std::uint64_t hash64() const;

    bool operator==(const GlyphKey&) const = default;
};

// SipHash-1-3 with an all-zero key over `text`.
std::uint64_t digest(std::string_view text);

}  // namespace zvk_text

template <>
struct std::hash<zvk_text::GlyphKey> {
    std::size_t operator()(const zvk_text::GlyphKey& key) const { return key.hash64(); }
};
