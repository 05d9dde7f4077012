#pragma once
// A Vocelle bitstream writer for the tests: stream-header bits, frames with
// their coefficient indices and four subframes, ternary or pulse-train
// excitation, the framed variant's lead bytes and PCM patches, and SCHl
// streams that carry the channels.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zvk_testing::vocelle {

// Bits from the least significant end of each byte, in reading order.
struct BitWriter {
    std::vector<std::uint8_t> bytes;
    std::size_t bit_length = 0;

    void put(std::uint32_t value, unsigned k);  // the low k bits, lowest first
    void bit(bool b) { put(b ? 1 : 0, 1); }
    void align() { bit_length = bytes.size() * 8; }
};

struct StreamHeader {
    bool half_band = false;
    std::uint32_t t = 0;  // 4 bits: pulse threshold 32 - t
    std::uint32_t g = 0;  // 4 bits: first gain 8g + 8
    std::uint32_t m = 0;  // 6 bits: gain step 1.04 + m / 1000
};

// One excitation item. Ternary frames take only values -2, 0 and 2.
struct Exc {
    enum class Kind { Value, Large, ZeroRun } kind = Kind::Value;
    int value = 0;  // Value: -6..6; Large: magnitude 7 or more with its sign
    std::uint32_t run = 0;  // ZeroRun: 7 + run zeros (run < 64)

    static Exc v(int x) { return {Kind::Value, x, 0}; }
    static Exc large(int x) { return {Kind::Large, x, 0}; }
    static Exc zeros(std::uint32_t r) { return {Kind::ZeroRun, 0, r}; }
};

struct Subframe {
    std::uint32_t lag = 0;    // 8 bits
    std::uint32_t pitch = 0;  // 4 bits: gain pitch / 15
    std::uint32_t gain = 0;   // 6 bits: index into the gain table
    std::uint32_t phase = 0;  // half band: 1 bit
    bool zero_other = true;   // half band: the other phase zero, else interpolated
    std::vector<Exc> excitation;  // 108 positions (54 in half band); the rest are written as zeros
};

struct Patch {
    std::uint16_t start = 0;
    std::int16_t count = 0;
    std::vector<std::int16_t> samples;
};

struct Frame {
    // Coefficient indices: the first four 0..63, the others 16..47; 32
    // everywhere is the all-zero (pass-through) filter.
    std::array<std::uint32_t, 12> indices{32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32};
    std::array<Subframe, 4> subframes{};
    std::optional<Patch> patch;  // framed: lead byte 0xEE and the patch after the frame
    std::uint8_t lead = 0;       // framed: the lead byte when there is no patch
};

// The header bits (only before a channel's first frame), then the frames.
// A frame takes the pulse-train coding when its first index is below the
// header's threshold, as the decoder chooses.
std::vector<std::uint8_t> plain_frames(const std::optional<StreamHeader>& header, const std::vector<Frame>& frames,
                                       const StreamHeader& threshold_from);
// Framed: lead byte, frame bits padded to a byte, then any patch.
std::vector<std::uint8_t> framed_frames(const std::optional<StreamHeader>& header, const std::vector<Frame>& frames,
                                        const StreamHeader& threshold_from);

void write_header(BitWriter& w, const StreamHeader& h);
void write_frame(BitWriter& w, const Frame& f, bool half_band, bool pulse_train);

struct VocelleBlock {
    std::uint32_t samples = 0;                       // the block's count per channel
    std::vector<std::vector<std::uint8_t>> channels;  // each channel's bitstream for this block
};

struct VocelleStream {
    std::uint64_t version = 0;  // 0 or 1 plain, 2 or more framed
    std::uint64_t codec = 4;    // 4 or 22
    std::uint32_t rate = 22050;
    std::optional<std::uint64_t> header_samples;
    std::vector<VocelleBlock> blocks;
};

// SCHl, the SCDl blocks (version 0 by the fixed-slice formula, otherwise a
// channel table), each channel's data after its one skipped byte, SCEl.
std::vector<std::uint8_t> write_vocelle_schl(const VocelleStream& s);

}  // namespace zvk_testing::vocelle
