#pragma once
// The ids under which the front-end painter keeps textures in its overlay:
// one range per kind of picture, so that a glyph never takes a disc
// picture's place.

#include <cstdint>
#include <string_view>

namespace zvk_game::fe {

// One opaque white pixel: plain coloured quads.
inline constexpr std::uint64_t white_texture = 0;
// A vector-font glyph: this plus its key's hash64 >> 3.
inline constexpr std::uint64_t glyph_base = std::uint64_t{1} << 61;
inline constexpr std::uint64_t movie_texture = std::uint64_t{1} << 62;
// A bitmap font's atlas: this plus the font's resource id.
inline constexpr std::uint64_t atlas_base = std::uint64_t{1} << 63;

// A disc picture's id: SipHash-1-3 with key 0 over the key text's bytes
// and one 0xFF byte, the top bit cleared. Equal keys give equal ids in
// every run.
std::uint64_t hash(std::string_view key);

inline std::uint64_t glyph_texture(std::uint64_t glyph_hash) { return glyph_base + (glyph_hash >> 3); }
inline std::uint64_t atlas_texture(std::uint32_t font) { return atlas_base + font; }

}  // namespace zvk_game::fe
