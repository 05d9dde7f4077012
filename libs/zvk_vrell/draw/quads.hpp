#pragma once
// Turning draw-list entries into textured quads in the old engine's
// conventions: colours where 128 is full intensity, texture coordinates in
// 1/4096 of a texture with half-texel insets, and the bitmap fonts' kerning.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zvk_vrell/draw/list.hpp"

namespace zvk_formats::ffn {
struct Ffn;
}

namespace zvk_vrell::draw {

// A layer's shown wipe mask and its key, as `DrawList::wipe` gives it.
using WipeRef = std::optional<std::pair<const wipe::Mask*, std::uint32_t>>;

// ARGB; 1.0 packs to 128, alpha doubled and capped.
std::uint32_t pack_colour(const F4& colour);

// The mask's opacity at (x, y) in 0..1 across it, sampled bilinearly.
float wipe_alpha(const wipe::Mask& mask, float x, float y);

// `tex_size`: width in the low 16 bits, height in the high 16.
Quad sprite_quad(const Sprite& sprite, std::uint32_t tex_size, const WipeRef& wipe);

// One quad per drawn glyph of the run's part of `text` (the object's whole
// formatted text); stops at the text's end whatever the run says.
std::vector<Quad> text_quads(const TextRun& run, std::span<const std::uint16_t> text,
                             const zvk_formats::ffn::Ffn& font, std::uint32_t tex_size);

}  // namespace zvk_vrell::draw
