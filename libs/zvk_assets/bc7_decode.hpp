#pragma once
// BC7 decoding, for checking compressed textures and for previews.

#include <cstdint>
#include <span>
#include <vector>

#include "zvk_assets/bc7_format.hpp"

namespace zvk_assets::bc7 {

// The 4 x 4 RGBA pixels of one block. A block of the reserved mode (no mode
// bit in its first byte) decodes to zeros.
Pixels decode_block(const Block& block);

// The mode of a block, or -1 for the reserved mode.
int mode_of(const Block& block);

// An RGBA level of width x height from ceil(w/4) x ceil(h/4) blocks, block
// rows from the top; empty when `blocks` is too short.
std::vector<std::uint8_t> decode_level(std::span<const std::uint8_t> blocks, std::uint32_t width,
                                       std::uint32_t height);

}  // namespace zvk_assets::bc7
