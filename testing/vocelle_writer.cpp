/*
 * Packs frame descriptions into bitstreams and wraps those in SCHl chunks. Both frame functions
 * call write_frame for each frame, which codes the excitation as a pulse train or as ternary
 * values; the bytes they return have the form that write_vocelle_schl takes as a block's channel
 * data. Half band and threshold come from h even when no header is written, so a later block can
 * continue a channel.
 */
#include "testing/vocelle_writer.hpp"

#include <algorithm>
#include <cstdlib>

#include "testing/audio_writer.hpp"
#include "testing/byte_buffer.hpp"

namespace zvk_testing::vocelle {

void BitWriter::put(std::uint32_t value, unsigned k) {
    for (unsigned i = 0; i < k; ++i, ++bit_length) {
        // Bytes are added as zero when a bit first needs them, so only ones have to be set: put(5,
        // 3) then put(1, 1) on an empty writer leaves 0x0D.
        if (bit_length / 8 >= bytes.size()) bytes.push_back(0);
        if ((value >> i) & 1) bytes[bit_length / 8] |= static_cast<std::uint8_t>(1u << (bit_length % 8));
    }
}

void write_header(BitWriter& w, const StreamHeader& h) {
    w.bit(h.half_band);
    w.put(h.t, 4);
    w.put(h.g, 4);
    w.put(h.m, 6);
}

namespace {

void ones(BitWriter& w, int n) {
    for (int i = 0; i < n; ++i) w.bit(true);
}

void pulse_train(BitWriter& w, const std::vector<Exc>& items, std::size_t positions) {
    // Model 1 applies just after a magnitude of 2 or more, model 0 otherwise. A run of ones picks
    // the larger cases and is one shorter in model 1. Items past the last position are dropped.
    int model = 0;
    std::size_t left = positions;
    for (const Exc& e : items) {
        if (left == 0) break;
        left -= e.kind == Exc::Kind::ZeroRun ? std::min<std::size_t>(left, 7 + e.run) : 1;
        switch (e.kind) {
            case Exc::Kind::Value: {
                const int mag = std::abs(e.value);
                // In reading order, model 0 writes 0, 1, -1 and -3 as 00, 10, 01 and 11100; model
                // 1 writes them as 00, 011, 010 and 1100.
                if (model == 0) {
                    if (mag <= 1) {
                        w.bit(e.value == 1);
                        w.bit(e.value == -1);
                    } else {
                        ones(w, mag);
                        w.bit(false);
                        w.bit(e.value > 0);
                    }
                } else if (mag == 0) {
                    w.put(0, 2);
                } else if (mag == 1) {
                    w.bit(false);
                    w.bit(true);
                    w.bit(e.value > 0);
                } else {
                    ones(w, mag - 1);
                    w.bit(false);
                    w.bit(e.value > 0);
                }
                model = mag >= 2 ? 1 : 0;
                break;
            }
            case Exc::Kind::Large:
                // The magnitude beyond 7 follows the prefix in unary: -9 in model 0 is 1111111 0
                // 11 0 0.
                ones(w, model == 0 ? 7 : 6);
                w.bit(false);
                ones(w, std::abs(e.value) - 7);
                w.bit(false);
                w.bit(e.value > 0);
                model = 1;
                break;
            case Exc::Kind::ZeroRun:
                // A run of 3 stands for 10 zeros. Only six bits are written, so run must stay
                // under 64 to agree with the positions subtracted from left.
                ones(w, model == 0 ? 8 : 7);
                w.put(e.run, 6);
                model = 0;
                break;
        }
    }
    for (; left > 0; --left) w.put(0, 2);  // value 0 in either model
}

}  // namespace

void write_frame(BitWriter& w, const Frame& f, bool half_band, bool pulse) {
    // The last eight indices lose 16 so that 16 to 47 fits five bits: 32 is stored as 16.
    for (std::size_t i = 0; i < 12; ++i) w.put(i < 4 ? f.indices[i] : f.indices[i] - 16, i < 4 ? 6 : 5);
    for (const Subframe& s : f.subframes) {
        w.put(s.lag, 8);
        w.put(s.pitch, 4);
        w.put(s.gain, 6);
        if (half_band) {
            w.put(s.phase, 1);
            w.bit(s.zero_other);
        }
        const std::size_t positions = half_band ? 54 : 108;
        if (pulse) {
            pulse_train(w, s.excitation, positions);
        } else {
            // Only the sign survives here: zero is the bit 0, positive 11, negative 10. Kind and
            // run are not looked at, so a zero run fills just one position.
            for (std::size_t i = 0; i < positions; ++i) {
                const int v = i < s.excitation.size() ? s.excitation[i].value : 0;
                w.bit(v != 0);
                if (v != 0) w.bit(v > 0);
            }
        }
    }
}

std::vector<std::uint8_t> plain_frames(const std::optional<StreamHeader>& header, const std::vector<Frame>& frames,
                                       const StreamHeader& h) {
    BitWriter w;
    if (header) write_header(w, *header);
    // With t = 12 the threshold is 20: a first index of 19 gives a pulse train, 20 gives ternary.
    for (const Frame& f : frames) write_frame(w, f, h.half_band, f.indices[0] < 32 - h.t);
    // Trailing zero bytes so the last frame never relies on reads past the data.
    w.align();
    w.put(0, 16);
    return w.bytes;
}

std::vector<std::uint8_t> framed_frames(const std::optional<StreamHeader>& header, const std::vector<Frame>& frames,
                                        const StreamHeader& h) {
    BitWriter w;
    bool first = true;
    for (const Frame& f : frames) {
        w.put(f.patch ? 0xEE : f.lead, 8);
        // The header bits come after the first lead byte, not before it.
        if (first && header) write_header(w, *header);
        first = false;
        write_frame(w, f, h.half_band, f.indices[0] < 32 - h.t);
        // Patches and the next lead byte start on a byte boundary. Being aligned, be16's two puts
        // come out as whole bytes, high one first: 0x1234 gives 12 34.
        w.align();
        if (f.patch) {
            const auto be16 = [&](std::uint16_t v) {
                w.put(v >> 8, 8);
                w.put(v & 0xFF, 8);
            };
            be16(f.patch->start);
            be16(static_cast<std::uint16_t>(f.patch->count));
            for (const std::int16_t s : f.patch->samples) be16(static_cast<std::uint16_t>(s));
        }
    }
    return w.bytes;
}

std::vector<std::uint8_t> write_vocelle_schl(const VocelleStream& s) {
    const std::size_t channels = s.blocks.empty() ? 1 : s.blocks[0].channels.size();
    audio::Pt pt;
    if (s.version != 0) pt.tag(0x80, s.version);
    pt.tag(0x82, channels).tag(0x84, s.rate).tag(0xA0, s.codec);
    std::uint64_t total = 0;
    for (const auto& b : s.blocks) total += b.samples;
    pt.tag(0x85, s.header_samples.value_or(total));
    std::vector<audio::Chunk> chunks;
    for (const auto& block : s.blocks) {
        ByteBuffer b;  // chunk offset = body offset + 8
        b.u32(block.samples);
        if (s.version == 0) {
            for (std::size_t c = 0; c < block.channels.size(); ++c) {
                // Each channel has a slice of (samples / 28) * 15 bytes: with 280 samples, slices
                // start at body offsets 12 and 162. The data and its skipped byte must fit the
                // slice, or the next channel overwrites the end.
                const std::size_t start = 20 + c * (block.samples / 28) * 15 - 8;
                const auto& d = block.channels[c];
                if (b.bytes.size() < start + 1 + d.size()) b.bytes.resize(start + 1 + d.size(), 0);
                std::copy(d.begin(), d.end(), b.bytes.begin() + static_cast<std::ptrdiff_t>(start + 1));
            }
        } else {
            // Offsets count from the end of the table and include the skipped byte: data of 10 and
            // 12 bytes gives 0 and 11.
            std::uint32_t offset = 0;
            for (const auto& d : block.channels) {
                b.u32(offset);
                offset += static_cast<std::uint32_t>(1 + d.size());
            }
            for (const auto& d : block.channels) {
                b.u8(0);
                b.append(d);
            }
        }
        chunks.push_back({"SCDl", b.bytes});
    }
    return audio::write_schl(pt.bytes(), chunks);
}

}  // namespace zvk_testing::vocelle
