/*
 * Turns 16-byte BC7 blocks back into RGBA pixels. `decode_level` walks the block grid and hands
 * each block to `decode_block`, which finds the mode, looks up its field widths in `modes` and
 * reads the fields through one `BitReader`. The reader's position is the only link between fields,
 * so they must be read in exactly the stored order, even when a value is not used.
 */
#include "zvk_assets/bc7_decode.hpp"

#include <algorithm>
#include <utility>

namespace zvk_assets::bc7 {
namespace {

// Reads fields lowest bit first, across byte borders. A count of 0 returns 0 and moves nothing,
// which lets the decoder read fields that a mode lacks without a test. The widths read from a
// block must not add up to more than its 128 bits.
struct BitReader {
    const Block& block;
    int position = 0;

    int get(int count) {
        int value = 0;
        for (int i = 0; i < count; ++i, ++position) {
            value |= ((block[position >> 3] >> (position & 7)) & 1) << i;
        }
        return value;
    }
};

}  // namespace

int mode_of(const Block& block) {
    for (int mode = 0; mode < 8; ++mode) {
        // The lowest set bit decides and higher ones belong to later fields: 0x50 has bits 4 and 6
        // set and is mode 4.
        if (block[0] & (1 << mode)) return mode;
    }
    return -1;
}

Pixels decode_block(const Block& block) {
    Pixels out{};
    const int mode = mode_of(block);
    if (mode < 0) return out;
    const ModeInfo& info = modes[mode];
    BitReader bits{block};
    bits.get(mode + 1);
    const int partition = bits.get(info.partition_bits);
    const int rotation = bits.get(info.rotation_bits);
    const int selection = bits.get(info.index_selection_bits);

    const int endpoints = 2 * info.subsets;
    int ep[6][4] = {};
    for (int c = 0; c < 3; ++c) {
        // Values are grouped by channel, not by endpoint: red of every endpoint, then green, then
        // blue. Endpoints 2s and 2s + 1 belong to subset s.
        for (int e = 0; e < endpoints; ++e) ep[e][c] = bits.get(info.color_bits);
    }
    if (info.alpha_bits > 0) {
        for (int e = 0; e < endpoints; ++e) ep[e][3] = bits.get(info.alpha_bits);
    }
    int pbit[6] = {};
    if (info.endpoint_pbits) {
        for (int e = 0; e < endpoints; ++e) pbit[e] = bits.get(1);
    } else if (info.shared_pbits) {
        for (int s = 0; s < info.subsets; ++s) pbit[2 * s] = pbit[2 * s + 1] = bits.get(1);
    }
    const int has_pbit = info.endpoint_pbits | info.shared_pbits;
    for (int e = 0; e < endpoints; ++e) {
        for (int c = 0; c < 4; ++c) {
            const int width = c < 3 ? info.color_bits : info.alpha_bits;
            if (width == 0) {
                // A mode without alpha bits is opaque.
                ep[e][c] = 255;
            } else if (has_pbit) {
                // The p-bit becomes the lowest bit before widening: code 22 with p-bit 1 is 45 in
                // one bit more.
                ep[e][c] = expand((ep[e][c] << 1) | pbit[e], width + 1);
            } else {
                ep[e][c] = expand(ep[e][c], width);
            }
        }
    }

    int index1[16];
    int index2[16] = {};
    for (int i = 0; i < 16; ++i) {
        bool anchor = false;
        // Each subset's anchor pixel stores its index one bit short, the top bit being implied
        // zero. Missing one would shift every later index.
        for (int s = 0; s < info.subsets; ++s) anchor |= anchor_of(info.subsets, partition, s) == i;
        index1[i] = bits.get(info.index_bits - (anchor ? 1 : 0));
    }
    if (info.index2_bits > 0) {
        for (int i = 0; i < 16; ++i) index2[i] = bits.get(info.index2_bits - (i == 0 ? 1 : 0));
    }

    for (int i = 0; i < 16; ++i) {
        const int s = subset_of(info.subsets, partition, i);
        const int* e0 = ep[2 * s];
        const int* e1 = ep[2 * s + 1];
        int color_weight = weights(info.index_bits)[index1[i]];
        int alpha_weight = color_weight;
        if (info.index2_bits > 0) {
            alpha_weight = weights(info.index2_bits)[index2[i]];
            // Swapped after the table lookups, because the two index sets may differ in width.
            if (selection) std::swap(color_weight, alpha_weight);
        }
        std::uint8_t* px = &out[4 * i];
        for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(interpolate(e0[c], e1[c], color_weight));
        px[3] = static_cast<std::uint8_t>(interpolate(e0[3], e1[3], alpha_weight));
        // Rotation 1, 2 or 3 exchanges alpha with red, green or blue, once both are interpolated.
        if (rotation > 0) std::swap(px[3], px[rotation - 1]);
    }
    return out;
}

std::vector<std::uint8_t> decode_level(std::span<const std::uint8_t> blocks, std::uint32_t width,
                                       std::uint32_t height) {
    // Rounds up, so a width of 5 needs 2 blocks; widening first keeps the + 3 from wrapping.
    const std::size_t bw = (static_cast<std::size_t>(width) + 3) / 4;
    const std::size_t bh = (static_cast<std::size_t>(height) + 3) / 4;
    if (blocks.size() / 16 < bw * bh) return {};
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t by = 0; by < bh; ++by) {
        for (std::size_t bx = 0; bx < bw; ++bx) {
            Block block;
            std::copy_n(blocks.begin() + static_cast<std::ptrdiff_t>((by * bw + bx) * 16), 16, block.begin());
            const Pixels px = decode_block(block);
            for (std::size_t y = 0; y < 4; ++y) {
                for (std::size_t x = 0; x < 4; ++x) {
                    const std::size_t gx = bx * 4 + x;
                    const std::size_t gy = by * 4 + y;
                    // Drops the padding of edge blocks: at width 5 the second block column keeps
                    // only its first pixel column.
                    if (gx >= width || gy >= height) continue;
                    std::copy_n(&px[(y * 4 + x) * 4], 4, &rgba[(gy * width + gx) * 4]);
                }
            }
        }
    }
    return rgba;
}

}  // namespace zvk_assets::bc7
