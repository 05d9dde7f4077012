#pragma once
// Small texture banks for the seeds of the texture readers.
#include <vector>

#include "testing/fsh_writer.hpp"
#include "zvk_formats/fsh.hpp"

namespace zvk_fuzz {

// One 2 x 2 image with a 1 x 1 level below it.
inline std::vector<std::uint8_t> bank_with_mips() {
    return zvk_testing::write_fsh({{"wood", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, 2, 2,
                                                                      {std::vector<std::uint8_t>(16, 7), {1, 2, 3, 4}})}}});
}

// One 4 x 2 image of palette indices.
inline std::vector<std::uint8_t> bank_with_palette() {
    const std::vector<std::array<std::uint8_t, 4>> colours{{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}};
    return zvk_testing::write_fsh(
        {{"sky",
          {zvk_testing::fsh_pixels(zvk_formats::fsh::kIndexed8, 4, 2, {{0, 1, 2, 1, 0, 1, 2, 1}}),
           zvk_testing::fsh_palette32(colours)}}});
}

}  // namespace zvk_fuzz
