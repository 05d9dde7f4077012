/*
 * Encodes four small pictures, two PNG and two JPEG, which differ in channels and bit depth.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/glb_writer.hpp"
#include "testing/png_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_glb_picture() {
    std::vector<Seed> out;
    // Colour type 3 is PNG's palette type: six 4-bit indices fill 3 x 2 pixels, and none exceeds
    // 2, the last of the three colours.
    zvk_testing::PngPicture palette{3, 2, 3, 4, {0, 1, 2, 1, 0, 1}, {{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}}, {10}, true};
    out.push_back(seed("palette", zvk_testing::write_png(palette)));
    zvk_testing::PngPicture grey16{2, 2, 0, 16, {1, 2000, 30000, 65535}, {}, {}, false};
    out.push_back(seed("grey16", zvk_testing::write_png(grey16)));
    std::vector<std::uint8_t> rgb(8 * 8 * 3, 77);
    out.push_back(seed("rgb_jpeg", zvk_testing::glb::encode_jpeg(8, 8, 3, rgb)));
    std::vector<std::uint8_t> grey(8 * 8, 99);
    out.push_back(seed("grey_jpeg", zvk_testing::glb::encode_jpeg(8, 8, 1, grey)));
    return out;
}

}  // namespace zvk_fuzz
