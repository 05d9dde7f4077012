/*
 * Compresses text that repeats and bytes that hardly do.
 */
#include <string>

#include "fuzz/seeds/seeds.hpp"
#include "testing/tamplex_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_tamplex() {
    std::vector<std::uint8_t> text;
    // The phrase is 15 characters with its last space, so 600 bytes hold it 40 times.
    for (int i = 0; i < 600; ++i) text.push_back(static_cast<std::uint8_t>("broom and hoop "[i % 15]));
    std::vector<std::uint8_t> noise;
    std::uint32_t x = 12345;
    // The start value is fixed and unsigned overflow wraps, so the noise is the same on every run.
    for (int i = 0; i < 300; ++i) noise.push_back(static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24));
    std::vector<Seed> out;
    out.push_back(seed("repeats", zvk_testing::tamplex_compress(text)));
    out.push_back(seed("noise", zvk_testing::tamplex_compress(noise)));
    out.push_back(seed("four_byte_sizes", zvk_testing::tamplex_compress(text, 0x90)));
    return out;
}

}  // namespace zvk_fuzz
