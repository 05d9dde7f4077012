/*
 * Holds the constant tables that define the BC7 block layouts and answers lookups into them. A
 * mode's row gives its subset count and field widths; the subset count and a partition number then
 * select each pixel's subset and each subset's anchor pixel, and an index width selects the
 * interpolation weights. The partition and anchor tables are parallel, so an entry changed in one
 * must still match the other. Nothing here checks its arguments or changes after start-up.
 */
#include "zvk_assets/bc7_format.hpp"

namespace zvk_assets::bc7 {

// The row number is the mode number, and values fill ModeInfo by position, so columns must follow
// its field order. Each row must fill 128 bits: mode 6 has 7 mode bits, 56 endpoint bits, 2 p-bits
// and 16 * 4 - 1 index bits.
const std::array<ModeInfo, 8> modes = {{
    // subsets, partition, rotation, selection, color, alpha, endpoint p, shared p, index, index2
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0},
    {2, 6, 0, 0, 6, 0, 0, 1, 3, 0},
    {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0},
    {1, 0, 2, 1, 5, 6, 0, 0, 2, 3},
    {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0},
    {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
}};

namespace {

// Bit i is the subset of pixel i.
constexpr std::uint16_t partitions2[64] = {
    0xcccc, 0x8888, 0xeeee, 0xecc8, 0xc880, 0xfeec, 0xfec8, 0xec80,
    0xc800, 0xffec, 0xfe80, 0xe800, 0xffe8, 0xff00, 0xfff0, 0xf000,
    0xf710, 0x008e, 0x7100, 0x08ce, 0x008c, 0x7310, 0x3100, 0x8cce,
    0x088c, 0x3110, 0x6666, 0x366c, 0x17e8, 0x0ff0, 0x718e, 0x399c,
    0xaaaa, 0xf0f0, 0x5a5a, 0x33cc, 0x3c3c, 0x55aa, 0x9696, 0xa55a,
    0x73ce, 0x13c8, 0x324c, 0x3bdc, 0x6996, 0xc33c, 0x9966, 0x0660,
    0x0272, 0x04e4, 0x4e40, 0x2720, 0xc936, 0x936c, 0x39c6, 0x639c,
    0x9336, 0x9cc6, 0x817e, 0xe718, 0xccf0, 0x0fcc, 0x7744, 0xee22,
};

// Bits 2i and 2i+1 are the subset of pixel i.
constexpr std::uint32_t partitions3[64] = {
    0xaa685050, 0x6a5a5040, 0x5a5a4200, 0x5450a0a8, 0xa5a50000, 0xa0a05050, 0x5555a0a0, 0x5a5a5050,
    0xaa550000, 0xaa555500, 0xaaaa5500, 0x90909090, 0x94949494, 0xa4a4a4a4, 0xa9a59450, 0x2a0a4250,
    0xa5945040, 0x0a425054, 0xa5a5a500, 0x55a0a0a0, 0xa8a85454, 0x6a6a4040, 0xa4a45000, 0x1a1a0500,
    0x0050a4a4, 0xaaa59090, 0x14696914, 0x69691400, 0xa08585a0, 0xaa821414, 0x50a4a450, 0x6a5a0200,
    0xa9a58000, 0x5090a0a8, 0xa8a09050, 0x24242424, 0x00aa5500, 0x24924924, 0x24499224, 0x50a50a50,
    0x500aa550, 0xaaaa4444, 0x66660000, 0xa5a0a5a0, 0x50a050a0, 0x69286928, 0x44aaaa44, 0x66666600,
    0xaa444444, 0x54a854a8, 0x95809580, 0x96969600, 0xa85454a8, 0x80959580, 0xaa141414, 0x96960000,
    0xaaaa1414, 0xa05050a0, 0xa0a5a5a0, 0x96000000, 0x40804080, 0xa9a8a9a8, 0xaaaaaa44, 0x2a4a5254,
};

// Entry 17 shows why 15 won't always do: 0x008e has bit 15 clear, while bit 2 is set, so pixel 2
// anchors subset 1.
constexpr std::uint8_t anchors2[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15, 2,  8,  2,  2,  8,  8,  15, 2,  8,  2,  2,  8,  8,  2,  2,
    15, 15, 6,  8,  2,  8,  15, 15, 2,  8,  2,  2,  2,  15, 15, 6,
    6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2,  15,
};

constexpr std::uint8_t anchors3_second[64] = {
    3,  3,  15, 15, 8,  3,  15, 15, 8,  8,  6,  6,  6,  5,  3,  3,
    3,  3,  8,  15, 3,  3,  6,  10, 5,  8,  8,  6,  8,  5,  15, 15,
    8,  15, 3,  5,  6,  10, 8,  15, 15, 3,  15, 5,  15, 15, 15, 15,
    3,  15, 5,  5,  5,  8,  5,  10, 5,  10, 8,  13, 15, 12, 3,  3,
};

// The third subset's anchor can precede the second's: partition 3 has pixel 3 here but 15 above.
constexpr std::uint8_t anchors3_third[64] = {
    15, 8,  8,  3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,
    15, 8,  15, 3,  15, 8,  15, 8,  3,  15, 6,  10, 15, 15, 10, 8,
    15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15, 3,  6,  6,  8,
    15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,
};

// Weights mirror around 32 (21 + 43 = 64), so swapping the endpoints and inverting the indices
// leaves the colours unchanged.
constexpr int weights2[4] = {0, 21, 43, 64};
constexpr int weights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr int weights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

}  // namespace

int subset_of(int subsets, int partition, int pixel) {
    if (subsets == 2) return (partitions2[partition] >> pixel) & 1;
    // For partition 0, pixel 15 reads the top two bits of 0xaa685050, giving subset 2.
    if (subsets == 3) return (partitions3[partition] >> (2 * pixel)) & 3;
    return 0;
}

int anchor_of(int subsets, int partition, int subset) {
    // Also covers single-subset modes, which have no anchor table.
    if (subset == 0) return 0;
    if (subsets == 2) return anchors2[partition];
    return subset == 1 ? anchors3_second[partition] : anchors3_third[partition];
}

std::span<const int> weights(int index_bits) {
    if (index_bits == 2) return weights2;
    if (index_bits == 3) return weights3;
    // Any width but 2 or 3 lands here, even the 0 that marks an absent second index set.
    return weights4;
}

}  // namespace zvk_assets::bc7
