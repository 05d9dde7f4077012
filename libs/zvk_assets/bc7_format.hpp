#pragma once
// The BC7 block format: its eight modes, partition and anchor tables and
// interpolation weights, shared by the encoder and the decoder.

#include <array>
#include <cstdint>
#include <span>

namespace zvk_assets::bc7 {

using Block = std::array<std::uint8_t, 16>;
// A 4 x 4 tile of RGBA pixels, row by row.
using Pixels = std::array<std::uint8_t, 64>;

struct ModeInfo {
    int subsets = 1;
    int partition_bits = 0;
    int rotation_bits = 0;
    int index_selection_bits = 0;
    int color_bits = 0;
    int alpha_bits = 0;         // 0: the mode has no alpha, alpha decodes as 255
    int endpoint_pbits = 0;     // one p-bit per endpoint
    int shared_pbits = 0;       // one p-bit per subset
    int index_bits = 0;
    int index2_bits = 0;        // modes 4 and 5: the second index set
};

extern const std::array<ModeInfo, 8> modes;

// Subset (0 .. subsets-1) of a pixel (0 .. 15) in a partition.
int subset_of(int subsets, int partition, int pixel);
// The pixel whose index has its top bit implied zero; subset 0 has pixel 0.
int anchor_of(int subsets, int partition, int subset);
// Interpolation weights of 2-, 3- and 4-bit indices, out of 64.
std::span<const int> weights(int index_bits);

inline int interpolate(int e0, int e1, int weight) {
    return ((64 - weight) * e0 + weight * e1 + 32) >> 6;
}

// A value of `bits` bits (4 .. 8) widened to 8 bits by repeating its top bits.
inline int expand(int value, int bits) {
    if (bits >= 8) return value;
    return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

}  // namespace zvk_assets::bc7
