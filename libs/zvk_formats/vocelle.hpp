#pragma once
// The Vocelle speech decoder: 432-sample linear-prediction frames with 12
// reflection coefficients and four pitch subframes. One `Vrl` per channel
// carries from block to block; all arithmetic is 32-bit float in a fixed
// order, on which the samples depend bit for bit.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::ovra_audio {

// Bits from the least significant end; bytes past the end load as 0.
struct BitReader {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
    std::uint32_t bits = 0;
    std::uint32_t bit_count = 0;

    std::uint32_t read(std::uint32_t k);  // 1 <= k <= 8
    void load();
};

struct Vrl {
    std::array<float, 64> gain_table{};
    std::array<float, 12> coeffs{};
    std::array<float, 12> filter_memory{};
    std::array<float, 756> signal{};
    std::int32_t pulse_threshold = 0;
    bool framed = false;
    bool started = false;
    bool half_band = false;

    void decode_main(BitReader& reader);
    static void excitation(BitReader& reader, bool pulse_train, std::array<float, 118>& buffer, std::size_t start,
                           std::size_t stride);
    void synthesis(std::size_t offset, std::size_t blocks);
};

// Appends `count` samples of one channel's block read from `start`. Frames
// that would begin at or past `end` (the block's data) fail with the
// truncation error rather than synthesise from nothing.
util::Result<void> vocelle_channel(Vrl& state, std::span<const std::uint8_t> bytes, std::size_t start,
                                   std::size_t end, std::uint64_t count, std::vector<std::int16_t>& out);

// Vocelle's own rounding to 16 bits: away from zero by half, clamped, NaN 0.
std::int16_t vocelle_sample(float x);

}  // namespace zvk_formats::ovra_audio
