#pragma once
// An Ovra-XA ADPCM encoder and the SCHl and BNKl writers built on it. Each
// frame takes the coefficient pair and shift with the least squared error
// against the decoder's own arithmetic, so history carries exactly.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zvk_formats/schl.hpp"

namespace zvk_testing::ovra {

using zvk_formats::ovra_audio::History;

enum class Xa { Type1, Type2, StereoBlock };

// One coded 15-byte frame of up to 28 samples; `rounding` 128 (type 1) or 0
// (type 2). The history advances as the decoder's will.
std::vector<std::uint8_t> encode_frame(std::span<const std::int16_t> samples, History& history,
                                       std::int32_t rounding);

// Frames for `samples` of one channel, 28 at a time. For type 2 with
// `raw_every` > 0, every raw_every-th frame is a 61-byte 0xEE raw frame.
std::vector<std::uint8_t> encode_mono(std::span<const std::int16_t> samples, History& history, Xa kind,
                                      std::size_t raw_every = 0);

// 30-byte stereo block frames of both channels.
std::vector<std::uint8_t> encode_stereo(std::span<const std::int16_t> left, std::span<const std::int16_t> right,
                                        History& lh, History& rh);

struct XaStream {
    std::vector<std::vector<std::int16_t>> channels;  // equal lengths
    std::uint32_t rate = 22050;
    Xa kind = Xa::Type1;
    // Type 1: 0 lays channels out by the fixed-slice formula, 1 by a table;
    // type 2 needs 2 or more.
    std::uint64_t version = 0;
    std::size_t block_samples = 2016;
    std::size_t raw_every = 0;
    // The header's sample count: the data's own when absent; `no_count` omits it.
    std::optional<std::uint64_t> header_samples;
    bool no_count = false;
};

// SCHl, one SCCl chunk with the block count, the SCDl blocks, SCEl.
std::vector<std::uint8_t> write_xa_schl(const XaStream& s);

struct BankSound {
    std::vector<std::vector<std::int16_t>> channels;
    std::uint32_t rate = 22050;
    Xa kind = Xa::Type1;  // Type1 or Type2
    std::vector<std::pair<std::uint8_t, std::uint64_t>> extra_tags;  // written after the usual ones
    std::optional<std::size_t> omit_offset;  // a channel whose offset tag is left out
    bool no_count = false;
};

// Header, slot table, each slot's PT header, then every channel's frames.
std::vector<std::uint8_t> write_bnk(const std::vector<std::optional<BankSound>>& slots, std::uint8_t version = 4);

// A sine of `frequency` Hz at `rate` with `amplitude`, `count` samples.
std::vector<std::int16_t> sine(double frequency, std::uint32_t rate, std::size_t count, double amplitude = 12000,
                               double phase = 0);

// Signal-to-noise ratio of `decoded` against `reference` in dB.
double snr_db(std::span<const std::int16_t> reference, std::span<const std::int16_t> decoded);

}  // namespace zvk_testing::ovra
