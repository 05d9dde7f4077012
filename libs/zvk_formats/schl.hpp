#pragma once
// SCHl streams and BNKl banks decoded to `Pcm`: the stream description from
// a "PT" header, the three Ovra-XA ADPCM variants and the Vocelle channels.
// Pure functions; no state is kept between calls.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zvk_formats/audio.hpp"
#include "zvk_formats/ovra_audio.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_formats::ovra_audio {

using util::Error;
using util::Result;

enum class Coding { XaType1, XaType2, StereoBlock, VocellePlain, VocelleFramed };

struct Header {
    std::optional<std::uint64_t> samples;  // per channel
    std::uint64_t channels = 1;
    std::uint64_t version = 0;
    std::uint32_t rate = 22050;
    Coding coding = Coding::XaType1;
    audio::TagMap tags;
};

Result<Header> header(std::span<const std::uint8_t> bytes, std::size_t at);

// One channel's ADPCM history: s1 the latest sample, s2 the one before.
struct History {
    std::int32_t s1 = 0;
    std::int32_t s2 = 0;
};

// One ADPCM sample from a 4-bit code; `rounding` is 128 or 0.
std::int16_t xa_sample(History& h, std::uint32_t coeff_index, std::uint32_t shift_field, std::uint32_t code,
                       std::int32_t rounding);

// `count` samples of 15-byte type 1 frames from `at`, with rounding.
Result<void> xa_v1_mono(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t count, History& history,
                        std::vector<std::int16_t>& out);
// `count` samples of type 2 frames (15-byte coded or 61-byte raw) from `at`.
Result<void> xa_v2_mono(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t count, History& history,
                        std::vector<std::int16_t>& out);
// One stereo block SCDl chunk at `at`; its history starts afresh.
Result<void> xa_stereo_block(std::span<const std::uint8_t> bytes, std::size_t at,
                             std::vector<std::vector<std::int16_t>>& out, std::size_t channels);

// `frames` interleaved frames; short channels give 0 for what they lack.
std::vector<std::int16_t> interleave(std::vector<std::vector<std::int16_t>> channels, std::size_t frames);

Result<Pcm> decode_schl(std::span<const std::uint8_t> bytes);
// One entry per slot, empty for an empty slot.
Result<std::vector<std::optional<Pcm>>> decode_bnk(std::span<const std::uint8_t> bytes);

}  // namespace zvk_formats::ovra_audio
