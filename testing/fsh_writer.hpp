#pragma once
// Writer of synthetic texture banks (.fsh) for the tests: a directory of
// images, each a chain of blocks laid back to back.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zvk_testing {

struct FshBlock {
    std::uint8_t kind = 0;
    std::uint16_t width = 0;  // entries, for a palette
    std::uint16_t height = 0;
    std::array<std::uint16_t, 4> extra{};
    std::vector<std::uint8_t> data;  // written right after the 16 header bytes
};

struct FshImage {
    std::string name;  // up to 4 characters, padded with NUL
    std::vector<FshBlock> blocks;
};

// Header, directory, then every image's blocks in order; each block's
// distance field points at the next block of its chain, 0 for the last. An
// image without blocks points where the next image's chain starts.
std::vector<std::uint8_t> write_fsh(const std::vector<FshImage>& images, std::string_view magic = "SHPI",
                                    std::string_view directory_id = "GIMX");

// One image's blocks back to back, each distance pointing at the next, 0 for the last.
std::vector<std::uint8_t> fsh_chain(const std::vector<FshBlock>& blocks);

// A pixel block whose levels are given in stored form (indices, BGRA for
// 32-bit); each level is padded with zeros to its stored size and the number
// of extra levels goes into bits 12..15 of extra word 3.
FshBlock fsh_pixels(std::uint8_t kind, std::uint16_t width, std::uint16_t height,
                    const std::vector<std::vector<std::uint8_t>>& levels);

// Two 4-bit indices per byte, the even pixel in the low bits.
std::vector<std::uint8_t> fsh_pack4(const std::vector<std::uint8_t>& indices);

// Palette blocks from RGBA entries: 0x24 stores RGB, 0x2A stores BGRA.
FshBlock fsh_palette24(const std::vector<std::array<std::uint8_t, 4>>& entries);
FshBlock fsh_palette32(const std::vector<std::array<std::uint8_t, 4>>& entries);

}  // namespace zvk_testing
