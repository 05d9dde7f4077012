/*
 * Encodes two 256 by 256 pictures, each of one flat value, as a PNG and a JPEG.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/glb_writer.hpp"
#include "testing/png_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_store_picture() {
    std::vector<Seed> out;
    zvk_testing::PngPicture p{.width = 256, .height = 256};
    // Four samples a pixel make 262144, while the grey picture below has one a pixel, 65536.
    p.samples.assign(256 * 256 * 4, 40);
    out.push_back(seed("avatar_png", zvk_testing::write_png(p)));
    std::vector<std::uint8_t> grey(256 * 256, 120);
    out.push_back(seed("avatar_jpeg", zvk_testing::glb::encode_jpeg(256, 256, 1, grey)));
    return out;
}

}  // namespace zvk_fuzz
