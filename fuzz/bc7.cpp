// BC7 cache files and blocks: the first five bytes give the width, height
// and level count the cache is asked for, the rest is the file; every
// level it gives and every 16 bytes of the input are decoded.
#include "fuzz/input.hpp"
#include "zvk_assets/bc7_cache.hpp"
#include "zvk_assets/bc7_decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint32_t width = data[0] | data[1] << 8;
    const std::uint32_t height = data[2] | data[3] << 8;
    const std::size_t levels = data[4];
    const zvk_fuzz::Bytes file{data + 5, size - 5};
    if (auto bc7 = zvk_assets::compress::read_cache_file(file, width, height, levels)) {
        std::uint32_t w = bc7->width, h = bc7->height;
        for (const auto& level : bc7->levels) {
            (void)zvk_assets::bc7::decode_level(level, w, h);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }
    for (std::size_t at = 0; at + 16 <= file.size(); at += 16) {
        zvk_assets::bc7::Block block;
        std::copy_n(file.data() + at, 16, block.begin());
        (void)zvk_assets::bc7::decode_block(block);
    }
    return 0;
}
