#pragma once
// PNG files for tests: any colour type and bit depth through libpng, or
// raw chunks for headers that libpng would not write.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zvk_testing {

struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int color_type = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bit_depth = 8;   // 1, 2, 4, 8 or 16 as the colour type allows
    // Sample values row by row, each channel one entry (a palette index for
    // type 3), in the range of the bit depth.
    std::vector<std::uint16_t> samples{};
    std::vector<std::array<std::uint8_t, 3>> palette{};
    // The tRNS chunk: alphas of the first palette entries, or for grey and
    // RGB the one sample value per channel that is transparent.
    std::vector<std::uint16_t> transparency{};
    bool interlaced = false;
};

std::vector<std::uint8_t> write_png(const PngPicture& picture);

// The PNG signature followed by the chunks (type, data), each with its
// length and CRC.
std::vector<std::uint8_t> png_from_chunks(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& chunks);

}  // namespace zvk_testing
