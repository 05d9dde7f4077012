/*
 * Writes five small PNG pictures that differ in colour type, bit depth, interlacing and
 * transparency, with their samples drawn from one ramp.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/png_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_png() {
    using zvk_testing::PngPicture;
    // No sample exceeds top, as i * 37 is taken modulo top + 1: with top 2 the values run 0, 1, 2,
    // 0, 1, 2.
    auto ramp = [](std::size_t n, std::uint16_t top) {
        std::vector<std::uint16_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint16_t>(i * 37 % (top + 1u));
        return v;
    };
    std::vector<Seed> out;
    out.push_back(seed("rgba8", zvk_testing::write_png({.width = 5, .height = 3, .color_type = 6, .bit_depth = 8, .samples = ramp(5 * 3 * 4, 255)})));
    out.push_back(seed("grey16_interlaced", zvk_testing::write_png({4, 4, 0, 16, ramp(16, 65535), {}, {}, true})));
    // The palette has three colours, hence top 2 for the indices; the transparency list has two
    // values, so the last colour has none.
    out.push_back(seed("palette4_trns",
                       zvk_testing::write_png({3, 2, 3, 4, ramp(6, 2), {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {0, 128}})));
    // The ramp starts 0, 37, 74, so the first pixel is exactly the transparent colour.
    out.push_back(seed("rgb_trns", zvk_testing::write_png({2, 2, 2, 8, ramp(12, 255), {}, {0, 37, 74}})));
    out.push_back(seed("grey_alpha2", zvk_testing::write_png({.width = 4, .height = 1, .color_type = 4, .bit_depth = 8, .samples = ramp(8, 255)})));
    return out;
}

}  // namespace zvk_fuzz
