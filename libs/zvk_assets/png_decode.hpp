#pragma once
// PNG bytes to 8-bit RGBA through libpng: the one decoder behind texture
// replacements and glTF pictures.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_assets::png {

struct Rgba {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4
};

// Refuses a picture of the given size with a message, before anything is
// allocated for it; nothing means the size is accepted.
using SizeCheck = std::function<std::optional<std::string>(std::uint32_t width, std::uint32_t height)>;

// Decodes the first image: palettes and low bit depths to 8-bit channels,
// transparency to alpha, 16 bits to 8, grey to RGB and an opaque alpha where
// there is none. `chunk_limit` caps libpng's allocation for one chunk when
// given. Errors are libpng's text or the check's.
zvk_core::Result<Rgba, std::string> decode_rgba(std::span<const std::uint8_t> bytes,
                                                std::optional<std::size_t> chunk_limit, const SizeCheck& check);

}  // namespace zvk_assets::png
