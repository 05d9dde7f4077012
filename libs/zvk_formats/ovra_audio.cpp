/*
 * Builds a 16-bit PCM WAV image by appending to one byte vector, low byte first whatever the
 * host's byte order, with the header written ahead of the samples it describes.
 */
#include "zvk_formats/ovra_audio.hpp"

#include <string_view>

namespace zvk_formats::ovra_audio {

namespace {

// Byte by byte: g++ 12 at -O3 misreads a range insert here as an overflow.
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
    for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

std::vector<std::uint8_t> Pcm::to_wav() const {
    std::vector<std::uint8_t> out =
        wav_header(static_cast<std::uint16_t>(channels), rate, static_cast<std::uint32_t>(samples.size() * 2));
    // Reserved after the header is built, so appending the samples does not reallocate; 5 samples
    // need 44 + 10 = 54 bytes.
    out.reserve(44 + samples.size() * 2);
    for (const std::int16_t s : samples) put_u16(out, static_cast<std::uint16_t>(s));
    return out;
}

std::vector<std::uint8_t> wav_header(std::uint16_t channels, std::uint32_t rate, std::uint32_t data_bytes) {
    const auto block_align = static_cast<std::uint16_t>(2 * channels);
    std::vector<std::uint8_t> out;
    put_text(out, "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file, so 10 data bytes give 46.
    put_u32(out, 36 + data_bytes);
    put_text(out, "WAVEfmt ");
    put_u32(out, 16);
    put_u16(out, 1);
    put_u16(out, static_cast<std::uint16_t>(channels));
    put_u32(out, rate);
    // Bytes per second: 8000 Hz at a block align of 6 gives 48000.
    put_u32(out, rate * std::uint32_t{block_align});
    put_u16(out, block_align);
    put_u16(out, 16);
    put_text(out, "data");
    put_u32(out, data_bytes);
    return out;
}

}  // namespace zvk_formats::ovra_audio
