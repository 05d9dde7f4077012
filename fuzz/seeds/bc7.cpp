/*
 * Builds two seeds that start with the same five-byte header. One goes on with a cache file
 * encoded from an 8 by 4 picture and its mip chain, the other with raw blocks, one for each of the
 * eight modes.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/picture.hpp"
#include "zvk_assets/bc7_cache.hpp"
#include "zvk_assets/bc7_encode.hpp"
#include "zvk_assets/compress.hpp"
#include "zvk_assets/remaster.hpp"

namespace zvk_fuzz {

// Five bytes of what the cache is asked for (width, height, level count),
// then a cache file; and blocks of every mode.
std::vector<Seed> seeds_bc7() {
    namespace compress = zvk_assets::compress;
    constexpr std::uint32_t w = 8, h = 4;
    const auto levels = zvk_assets::remaster::mip_chain(w, h, zvk_testing::gradient_and_noise(w, h, 3));
    compress::Bc7 bc7{{}, w, h};
    std::uint32_t lw = w, lh = h;
    // The sides halve in step with the chain and stop at 1, so 8 by 4 is followed by 4 by 2, 2 by
    // 1 and 1 by 1.
    for (const auto& level : levels) {
        bc7.levels.push_back(compress::encode_level(level, lw, lh, 1));
        lw = lw > 1 ? lw / 2 : 1;
        lh = lh > 1 ? lh / 2 : 1;
    }
    // Width and height go low byte first with a zero high byte, so both must stay below 256.
    std::vector<std::uint8_t> cache{w, 0, h, 0, static_cast<std::uint8_t>(levels.size())};
    const auto file = compress::cache_file_bytes(bc7);
    cache.insert(cache.end(), file.begin(), file.end());

    const auto picture = zvk_testing::gradient_and_noise(4, 4, 9);
    zvk_assets::bc7::Pixels pixels;
    std::copy(picture.begin(), picture.end(), pixels.begin());
    std::vector<std::uint8_t> blocks{4, 0, 4, 0, 1};
    for (int mode : {1, 3, 4, 5, 6, 7}) {
        const auto block = zvk_assets::bc7::encode_block_in_mode(pixels, mode);
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    // The encoder never writes modes 0 and 2: their mode bits, then noise.
    std::uint32_t x = 7;
    for (std::uint8_t mode_bits : {0x01, 0x04}) {
        // A block's mode is the position of its lowest set bit, so 0x01 is mode 0 and 0x04 is mode
        // 2. The mask 0xF0 keeps noise out of the low four bits, which would otherwise change the
        // mode.
        blocks.push_back(static_cast<std::uint8_t>(mode_bits | ((x = x * 1103515245u + 12345u) >> 24 & 0xF0)));
        // Starts at 1 because the mode byte is already written, which makes 16 bytes in all. The
        // fixed start value of x gives the same noise on every run.
        for (int i = 1; i < 16; ++i) blocks.push_back(static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24));
    }
    std::vector<Seed> out;
    out.push_back(seed("cache_file", cache));
    out.push_back(seed("every_mode", blocks));
    return out;
}

}  // namespace zvk_fuzz
