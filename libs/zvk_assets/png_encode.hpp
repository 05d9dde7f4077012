#pragma once
// 8-bit RGBA to PNG bytes through libpng: the one encoder behind every PNG
// the tree writes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_assets::png {

// Width x height pixels of 4 bytes, rows top first, alpha kept as given.
// Refuses pixels of another length and sizes libpng refuses (its text).
zvk_core::Result<std::vector<std::uint8_t>, std::string> encode_rgba(std::uint32_t width, std::uint32_t height,
                                                                     std::span<const std::uint8_t> pixels);

}  // namespace zvk_assets::png
