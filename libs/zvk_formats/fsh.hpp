#pragma once
// Texture banks (.fsh): a directory of images, each a chain of blocks with
// the pixel block first and attached blocks such as a palette after it. The
// bank is parsed in place; pixels are decoded to RGBA one level at a time.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::fsh {

using util::Result;

// Block kinds this reader interprets.
inline constexpr std::uint8_t kIndexed4 = 0x79;
inline constexpr std::uint8_t kIndexed8 = 0x7B;
inline constexpr std::uint8_t kDirect32 = 0x7D;
inline constexpr std::uint8_t kPalette24 = 0x24;
inline constexpr std::uint8_t kPalette32 = 0x2A;

// Longest chain read; later blocks are left alone.
inline constexpr std::size_t kMaxChain = 4097;

using Rgba = std::array<std::uint8_t, 4>;

struct BlockHeader {
    std::uint64_t offset = 0;  // of the 16 header bytes in the file
    std::uint16_t width = 0;   // entries, for a palette block
    std::uint16_t height = 0;
    std::array<std::uint16_t, 4> extra{};  // bits 12..15 of extra[3]: stored mip levels after the first
    std::uint8_t kind = 0;
    bool operator==(const BlockHeader&) const = default;
};

struct Image {
    std::string name;
    std::vector<BlockHeader> blocks;         // never empty; the pixel block first
    std::vector<std::uint64_t> level_sizes;  // stored bytes of levels 0..M
    std::optional<std::vector<Rgba>> palette;
    // Whether the second block sits right after the stored levels; recorded only.
    bool fits = false;
};

struct Pixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes per pixel, top row first
};

struct Fsh {
    std::string magic;
    std::string directory_id;
    std::vector<Image> images;
    std::span<const std::uint8_t> data;  // borrowed: the bank must outlive the Fsh

    static Result<Fsh> parse(std::span<const std::uint8_t> data);

    // Level `level` of image `image`. An image or level that the bank does
    // not have is an error, not undefined behaviour.
    Result<Pixels> decode_rgba(std::size_t image, std::size_t level) const;
};

// The chain of block headers starting at `offset`, at most kMaxChain long.
Result<std::vector<BlockHeader>> read_blocks(std::span<const std::uint8_t> data, std::uint64_t offset);

// width x height RGBA pixels at `offset`: kind 0x7B as 8-bit indices, 0x7D as
// BGRA, any other kind as 4-bit indices. An index past the palette gives
// opaque magenta.
Result<std::vector<std::uint8_t>> decode_pixels(std::span<const std::uint8_t> data, std::uint64_t offset,
                                                std::uint8_t kind, std::uint32_t width, std::uint32_t height,
                                                std::span<const Rgba> palette);

// The entries of a palette block: kind 0x24 as RGB, any other kind as BGRA.
Result<std::vector<Rgba>> decode_palette(std::span<const std::uint8_t> data, const BlockHeader& block);

}  // namespace zvk_formats::fsh
