/*
 * Turns 16-bit samples into 4-bit ADPCM frames and packs them into SCHl streams and BNKl banks.
 * best_codes does the search for both the mono and the stereo frame layout; the encoders pack its
 * nibbles, and the two writers add headers, tables and offsets. A channel's History is passed by
 * reference from frame to frame and block to block, so the encoders must be called in sample
 * order. sine and snr_db supply a test signal and a measure of what decoding lost.
 */
#include "testing/ovra_xa_writer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "testing/audio_writer.hpp"
#include "testing/byte_buffer.hpp"

namespace zvk_testing::ovra {

namespace {

namespace zo = zvk_formats::ovra_audio;

// Prediction weights in 1/256 units for the last sample and the one before it: index 1 predicts
// 240/256 of the last sample. They serve to choose codes and should agree with those of xa_sample,
// which computes the values the error is measured on.
constexpr std::int32_t kK0[4] = {0, 240, 460, 392};
constexpr std::int32_t kK1[4] = {0, 0, -208, -220};

// One candidate frame: codes holds one nibble per byte, and after is the history behind its last
// real sample. The infinite error lets the first complete candidate win.
struct Choice {
    std::uint32_t index = 0, shift = 0;
    std::vector<std::uint8_t> codes;
    History after;
    double error = std::numeric_limits<double>::infinity();
};

// Tries all 64 pairs of index and shift. Within a pair each code is chosen greedily from the
// history that the decoder's own xa_sample left, so coding errors feed into the next prediction
// just as in playback. With no samples, index 0 and shift 0 win with error 0.
Choice best_codes(std::span<const std::int16_t> samples, const History& start, std::int32_t rounding) {
    Choice best;
    for (std::uint32_t index = 0; index < 4; ++index)
        for (std::uint32_t shift = 0; shift < 16; ++shift) {
            Choice c{index, shift, {}, start, 0};
            // The size of one code unit in 1/256 sample: shift 0 gives 4096 samples, shift 12
            // exactly one, and shift 15 an eighth.
            const std::int64_t step = std::int64_t{1} << (20 - shift);
            for (const std::int16_t target : samples) {
                const std::int64_t pred = std::int64_t{c.after.s1} * kK0[index] + std::int64_t{c.after.s2} * kK1[index];
                // Solves for the code that would land on target. With rounding 128, no prediction
                // and shift 8, target 100 gives 25600 / 4096 = 6.25, so code 6. The clamp keeps
                // the result in a signed nibble.
                const double want = (double(target) * 256 + 128 - double(pred) - rounding) / double(step);
                const auto n = static_cast<std::int32_t>(std::clamp(std::lround(want), -8l, 7l));
                const std::uint32_t code = static_cast<std::uint32_t>(n) & 0xF;
                const std::int16_t v = zo::xa_sample(c.after, index, shift, code, rounding);
                c.codes.push_back(static_cast<std::uint8_t>(code));
                c.error += (double(v) - target) * (double(v) - target);
                // The error only grows, so a candidate that has reached the best cannot win. Its
                // codes may be incomplete, but the strict comparison below rejects it; ties keep
                // the earlier pair.
                if (c.error >= best.error) break;
            }
            if (c.error < best.error) best = std::move(c);
        }
    // Zero codes fill a short frame because the packers index all 28. The history does not include
    // this padding.
    best.codes.resize(28, 0);
    return best;
}

// Big-endian, high byte first; -2 becomes FF FE.
void put_be16(std::vector<std::uint8_t>& out, std::int32_t v) {
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace

// The first byte holds index above shift (index 1 and shift 8 give 0x18), then 14 bytes hold two
// codes each, the earlier in the high nibble. Samples past the 28th are ignored.
std::vector<std::uint8_t> encode_frame(std::span<const std::int16_t> samples, History& history,
                                       std::int32_t rounding) {
    const Choice c = best_codes(samples.first(std::min<std::size_t>(samples.size(), 28)), history, rounding);
    std::vector<std::uint8_t> f{static_cast<std::uint8_t>(c.index << 4 | c.shift)};
    for (std::size_t j = 0; j < 28; j += 2) f.push_back(static_cast<std::uint8_t>(c.codes[j] << 4 | c.codes[j + 1]));
    history = c.after;
    return f;
}

std::vector<std::uint8_t> encode_mono(std::span<const std::int16_t> samples, History& history, Xa kind,
                                      std::size_t raw_every) {
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0, frame = 0; at < samples.size(); at += 28, ++frame) {
        const auto part = samples.subspan(at, std::min<std::size_t>(28, samples.size() - at));
        // With raw_every 3, frames 2, 5 and 8 are raw. Counting restarts at each call, so in a
        // stream it restarts at each block.
        if (kind == Xa::Type2 && raw_every > 0 && frame % raw_every == raw_every - 1) {
            // A raw frame states the history for the next frame: its last two samples, newest
            // first. A one-sample part takes the older value from the previous history.
            const std::int32_t s1 = part.back(), s2 = part.size() >= 2 ? part[part.size() - 2] : history.s1;
            out.push_back(0xEE);
            put_be16(out, s1);
            put_be16(out, s2);
            for (std::size_t j = 0; j < 28; ++j) put_be16(out, j < part.size() ? part[j] : 0);
            history = {s1, s2};
            continue;
        }
        const auto f = encode_frame(part, history, kind == Xa::Type2 ? 0 : 128);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// Byte 0 pairs the two indexes and byte 1 the two shifts, left in the high nibble; each of the 28
// bytes after them pairs one code per channel. right must be at least as long as left, whose
// length drives the loop.
std::vector<std::uint8_t> encode_stereo(std::span<const std::int16_t> left, std::span<const std::int16_t> right,
                                        History& lh, History& rh) {
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at < left.size(); at += 28) {
        const std::size_t k = std::min<std::size_t>(28, left.size() - at);
        const Choice l = best_codes(left.subspan(at, k), lh, 128), r = best_codes(right.subspan(at, k), rh, 128);
        out.push_back(static_cast<std::uint8_t>(l.index << 4 | r.index));
        out.push_back(static_cast<std::uint8_t>(l.shift << 4 | r.shift));
        for (std::size_t j = 0; j < 28; ++j) out.push_back(static_cast<std::uint8_t>(l.codes[j] << 4 | r.codes[j]));
        lh = l.after;
        rh = r.after;
    }
    return out;
}

// The first channel's length sets the total, so the others must match it. block_samples must be
// above zero for the loop to advance, and StereoBlock needs two channels.
std::vector<std::uint8_t> write_xa_schl(const XaStream& s) {
    const std::size_t channels = s.channels.size();
    const std::size_t total = channels ? s.channels[0].size() : 0;
    audio::Pt pt;
    if (s.kind == Xa::StereoBlock) pt.tag(0x83, 7);
    if (s.version != 0) pt.tag(0x80, s.version);
    pt.tag(0x82, channels).tag(0x84, s.rate);
    if (!s.no_count) pt.tag(0x85, s.header_samples.value_or(total));
    std::vector<History> hist(channels);
    std::vector<audio::Chunk> chunks;
    std::uint32_t blocks = 0;
    for (std::size_t at = 0; at < total; at += s.block_samples) {
        const std::size_t n = std::min(s.block_samples, total - at);
        const auto part = [&](std::size_t c) { return std::span<const std::int16_t>(s.channels[c]).subspan(at, n); };
        ByteBuffer b;  // the chunk's body; chunk offset = body offset + 8
        b.u32(static_cast<std::uint32_t>(n));
        if (s.kind == Xa::StereoBlock) {
            // The histories are written before encode_stereo advances them, so each block states
            // the values it starts from.
            for (const History& h : {hist[0], hist[1]}) {
                b.i16(static_cast<std::int16_t>(h.s1));
                b.i16(static_cast<std::int16_t>(h.s2));
            }
            b.append(encode_stereo(part(0), part(1), hist[0], hist[1]));
        } else {
            std::vector<std::vector<std::uint8_t>> data;
            for (std::size_t c = 0; c < channels; ++c) {
                std::vector<std::uint8_t> d(s.kind == Xa::Type1 ? 4 : 0, 0);
                const auto f = encode_mono(part(c), hist[c], s.kind, s.raw_every);
                d.insert(d.end(), f.begin(), f.end());
                data.push_back(std::move(d));
            }
            if (s.version == 0) {
                // Fixed slices as the old files lay them; later channels win overlaps.
                for (std::size_t c = 0; c < channels; ++c) {
                    // For n = 2016 a channel has 72 frames, 1080 bytes: channel 0 starts at body
                    // offset 12 and channel 1 at 1092.
                    const std::size_t start = 20 + c * (n / 28) * 15 - 8;
                    if (b.bytes.size() < start + data[c].size()) b.bytes.resize(start + data[c].size(), 0);
                    // Later channels skip their 4 leading zero bytes, which would wipe the end of
                    // the channel before. In that example channel 0 runs to 1096, just where
                    // channel 1's frames begin.
                    std::copy(data[c].begin() + (c == 0 ? 0 : 4), data[c].end(),
                              b.bytes.begin() + static_cast<std::ptrdiff_t>(start + (c == 0 ? 0 : 4)));
                }
            } else {
                // Offsets count from the end of this table, so the first is 0.
                std::uint32_t offset = 0;
                for (const auto& d : data) {
                    b.u32(offset);
                    offset += static_cast<std::uint32_t>(d.size());
                }
                for (const auto& d : data) b.append(d);
            }
        }
        chunks.push_back({"SCDl", b.bytes});
        ++blocks;
    }
    ByteBuffer count;
    count.u32(blocks);
    // The block count is known only after the loop, yet its chunk must come first.
    chunks.insert(chunks.begin(), {"SCCl", count.bytes});
    return audio::write_schl(pt.bytes(), chunks);
}

std::vector<std::uint8_t> write_bnk(const std::vector<std::optional<BankSound>>& slots, std::uint8_t version) {
    // PT headers first with 4-byte offset tags, patched once the data lies.
    const auto pt_of = [](const BankSound& s, const std::vector<std::uint32_t>& offsets) {
        audio::Pt pt;
        if (s.kind == Xa::Type2) pt.tag(0x80, 2);
        pt.tag(0x82, s.channels.size()).tag(0x84, s.rate);
        if (!s.no_count) pt.tag(0x85, s.channels.empty() ? 0 : s.channels[0].size());
        constexpr std::uint8_t tags[6] = {0x88, 0x89, 0x94, 0x95, 0xA2, 0xA3};
        // The fixed width keeps a header the same length with zero offsets and with real ones; a
        // changed length would make the later patch miss its place. Channels past the sixth get no
        // tag, and the data loop below leaves them out too.
        for (std::size_t c = 0; c < s.channels.size() && c < 6; ++c)
            if (s.omit_offset != c) pt.tag(tags[c], offsets[c], 4);
        for (const auto& [t, v] : s.extra_tags) pt.tag(t, v);
        return pt.bytes();
    };
    ByteBuffer b;
    b.text("BNKl");
    b.u8(version);
    b.u8(0);
    b.u16(static_cast<std::uint16_t>(slots.size()));
    b.zeros(12);
    // The fields before the table take 20 bytes, so slot i's entry lies at 20 + 4 * i. Empty slots
    // keep 0.
    b.zeros(4 * slots.size());
    std::vector<std::size_t> pt_at(slots.size(), 0);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        pt_at[i] = b.size();
        // The entry is relative to its own position: with two slots the first header lies at 28,
        // and its entry holds 28 - 20 = 8.
        b.put32(20 + 4 * i, static_cast<std::uint32_t>(pt_at[i] - (20 + 4 * i)));
        b.append(pt_of(*slots[i], std::vector<std::uint32_t>(6, 0)));
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        std::vector<std::uint32_t> offsets(6, 0);
        for (std::size_t c = 0; c < slots[i]->channels.size() && c < 6; ++c) {
            // Data offsets count from the start of the bank, unlike the slot entries. Each channel
            // is encoded from a fresh history.
            offsets[c] = static_cast<std::uint32_t>(b.size());
            History h;
            b.append(encode_mono(slots[i]->channels[c], h, slots[i]->kind));
        }
        const auto pt = pt_of(*slots[i], offsets);
        std::copy(pt.begin(), pt.end(), b.bytes.begin() + static_cast<std::ptrdiff_t>(pt_at[i]));
    }
    return b.bytes;
}

// The amplitude must stay within 16 bits. A frequency of a quarter of the rate gives 0, amplitude,
// 0, -amplitude at phase 0.
std::vector<std::int16_t> sine(double frequency, std::uint32_t rate, std::size_t count, double amplitude,
                               double phase) {
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate + phase)));
    return out;
}

// Samples missing from decoded count as 0 and extra ones are ignored. An exact match gives 200
// instead of infinity; an error a tenth of the signal's size gives 20 dB.
double snr_db(std::span<const std::int16_t> reference, std::span<const std::int16_t> decoded) {
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double r = reference[i], d = i < decoded.size() ? decoded[i] : 0;
        signal += r * r;
        noise += (r - d) * (r - d);
    }
    return noise == 0 ? 200 : 10 * std::log10(signal / noise);
}

}  // namespace zvk_testing::ovra
