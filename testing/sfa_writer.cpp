/*
 * Lays out a header, one offset per channel and then the samples frame by frame.
 */
#include "testing/sfa_writer.hpp"

#include "testing/byte_buffer.hpp"

namespace zvk_testing::sfa {

std::vector<std::uint8_t> write(const Sfa& sfa) {
    ByteBuffer out;
    const auto c = static_cast<std::uint16_t>(sfa.channels.size());
    const auto stride = static_cast<std::uint16_t>(12 * c);
    // The header takes 16 bytes and each channel offset 2: with 3 channels the data starts at 22,
    // the stride is 36 and the offsets are 0, 12 and 24.
    const auto data_start = static_cast<std::uint16_t>(16 + 2 * c);
    out.text("SFA0");
    out.u32(0);
    out.u16(c);
    out.u16(sfa.frames);
    out.u16(data_start);
    out.u16(stride);
    for (std::uint16_t k = 0; k < c; ++k) out.u16(static_cast<std::uint16_t>(12 * k));
    for (std::uint16_t f = 0; f < sfa.frames; ++f) {
        for (const auto& channel : sfa.channels) {
            // A channel that runs short is filled up with zero samples, so that each frame keeps
            // its stride.
            const std::array<float, 3> v = f < channel.size() ? channel[f] : std::array<float, 3>{};
            for (float x : v) out.f32(x);
        }
    }
    return out.bytes;
}

}  // namespace zvk_testing::sfa
