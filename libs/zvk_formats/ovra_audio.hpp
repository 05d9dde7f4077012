#pragma once
// A decoded sound: interleaved signed 16-bit samples with their channel count
// and sample rate. Immutable once built and shared by reference count
// (`std::shared_ptr<const Pcm>`) between caches, mixer voices and callers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvk_formats::ovra_audio {

struct Pcm {
    std::vector<std::int16_t> samples;  // frame by frame, channel 0 first
    std::size_t channels = 0;
    std::uint32_t rate = 0;  // Hz

    // Whole frames; a channel count of 0 counts as 1.
    std::size_t frames() const { return samples.size() / (channels == 0 ? 1 : channels); }

    // A 16-bit PCM WAV file image of every sample (a trailing partial frame
    // included). Header fields wider than 32 bits wrap, as the format keeps them.
    std::vector<std::uint8_t> to_wav() const;
};

// The 44-byte header of a 16-bit PCM WAV file whose samples take
// `data_bytes`, for a writer that streams the samples after it.
std::vector<std::uint8_t> wav_header(std::uint16_t channels, std::uint32_t rate, std::uint32_t data_bytes);

}  // namespace zvk_formats::ovra_audio
