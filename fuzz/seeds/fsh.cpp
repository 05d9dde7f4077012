/*
 * Writes three texture files that between them use direct 32-bit pixels, 8-bit and 4-bit indices,
 * and two palette forms.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/fsh_writer.hpp"
#include "zvk_formats/fsh.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_fsh() {
    namespace fsh = zvk_formats::fsh;
    using zvk_testing::fsh_pixels;
    // Three colours, so the index data below stays within 0 to 2.
    const std::vector<std::array<std::uint8_t, 4>> colours{{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}};
    std::vector<Seed> out;
    // The 2 x 2 level takes 2 x 2 x 4 = 16 bytes, the 1 x 1 level after it 4.
    out.push_back(seed("direct32_mips", zvk_testing::write_fsh({{"wood", {fsh_pixels(fsh::kDirect32, 2, 2,
        {std::vector<std::uint8_t>(16, 7), {1, 2, 3, 4}})}}})));
    out.push_back(seed("indexed8_palette", zvk_testing::write_fsh({{"sky", {fsh_pixels(fsh::kIndexed8, 4, 2,
        {{0, 1, 2, 1, 0, 1, 2, 1}}), zvk_testing::fsh_palette32(colours)}}})));
    out.push_back(seed("indexed4_palette24", zvk_testing::write_fsh({{"gr", {fsh_pixels(fsh::kIndexed4, 4, 4,
        {zvk_testing::fsh_pack4({0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0})}), zvk_testing::fsh_palette24(colours)}},
        {"b", {fsh_pixels(fsh::kDirect32, 1, 1, {{9, 9, 9, 9}})}}})));
    return out;
}

}  // namespace zvk_fuzz
