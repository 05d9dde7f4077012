/*
 * Decodes two containers of compressed sound, a block stream opened by SCHl and a bank opened by
 * BNKl, into interleaved 16-bit Pcm. Both readers get coding, channel count and rate from
 * header(), have a decoder append samples to one buffer per channel, and finish in interleave(). A
 * History holds the two earlier samples the predictor needs: the stream keeps one per channel
 * across blocks, except that stereo blocks bring their own, while bank sounds start afresh. The
 * first error ends the whole decode, and samples decoded before it are not returned.
 */
#include "zvk_formats/schl.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "zvk_formats/vocelle.hpp"

namespace zvk_formats::ovra_audio {

namespace {

using util::fail;

// Weights in 256ths for the previous sample (kK0) and the one before it (kK1). Index 1 predicts
// 240/256 of the previous sample; index 0 predicts nothing, so the code stands alone.
constexpr std::int32_t kK0[4] = {0, 240, 460, 392};
constexpr std::int32_t kK1[4] = {0, 0, -208, -220};
// Entry c is the tag that holds the data offset of channel c in a bank sound. Its length must keep
// up with the limit of 6 channels in header().
constexpr std::uint8_t kOffsetTags[6] = {0x88, 0x89, 0x94, 0x95, 0xA2, 0xA3};

bool tag_is(std::span<const std::uint8_t> bytes, std::size_t at, const char* magic) {
    return util::has_bytes(bytes, at, 4) && std::memcmp(bytes.data() + at, magic, 4) == 0;
}

// There is no bounds check, so the caller proves the range first. The cast sign-extends: 0xFFFE
// becomes -2.
std::int32_t i16_at(std::span<const std::uint8_t> b, std::uint64_t at) {
    return static_cast<std::int16_t>(util::le16(b.data() + at));
}

std::int32_t be16s(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] << 8 | p[1]); }

bool is_vocelle(Coding c) { return c == Coding::VocellePlain || c == Coding::VocelleFramed; }

// 15-byte coded frames (type 1 or the coded frames of type 2).
void coded_frame(const std::uint8_t* f, std::size_t k, History& h, std::int32_t rounding,
                 std::vector<std::int16_t>& out) {
    // The coefficient index sits in bits 4 and 5 and the shift in the low four bits. The mask
    // keeps the index inside the four-entry tables.
    const std::uint32_t index = (f[0] >> 4) & 3, shift = f[0] & 0xF;
    for (std::size_t j = 0; j < k; ++j) {
        // Two codes share a byte, high nibble first: j = 5 takes the low nibble of f[3]. The 14
        // bytes hold 28 codes, so k must not exceed 28.
        const std::uint8_t b = f[1 + j / 2];
        out.push_back(xa_sample(h, index, shift, j % 2 == 0 ? b >> 4 : b & 0xF, rounding));
    }
}

}  // namespace

Result<Header> header(std::span<const std::uint8_t> bytes, std::size_t at) {
    auto tags = audio::parse_pt(bytes, at);
    if (!tags) return fail(tags.error());
    Header h;
    const auto get = [&](std::uint8_t t) -> std::optional<std::uint64_t> {
        const auto it = tags->find(t);
        if (it == tags->end()) return std::nullopt;
        return it->second;
    };
    h.samples = get(0x85);
    h.channels = get(0x82).value_or(1);
    h.version = get(0x80).value_or(0);
    h.rate = static_cast<std::uint32_t>(get(0x84).value_or(22050));
    const auto codec1 = get(0x83), codec2 = get(0xA0);
    // When tag 0x83 is present it settles the coding alone and 0xA0 is not consulted. With neither
    // tag the coding is XA, its type chosen by the version.
    if (codec1) {
        if (*codec1 != 7) return fail(Error::msg(fmt::format("codec1 {:#x} not supported", *codec1)));
        h.coding = Coding::StereoBlock;
    } else if (!codec2 || *codec2 == 10) {
        h.coding = h.version <= 1 ? Coding::XaType1 : Coding::XaType2;
    } else if (*codec2 == 4 || *codec2 == 22) {
        h.coding = h.version <= 1 ? Coding::VocellePlain : Coding::VocelleFramed;
    } else {
        return fail(Error::msg(fmt::format("codec {:#x} not supported", *codec2)));
    }
    // This bound keeps the per-channel buffers few and the later index into kOffsetTags in range.
    // A stereo block carries exactly two channels, so that coding accepts no other count.
    if (h.channels < 1 || h.channels > 6 || (h.coding == Coding::StereoBlock && h.channels != 2))
        return fail(Error::msg(fmt::format("{} channels", h.channels)));
    // Moved last because get reads the map up to here; decode_bnk later finds the channel offsets
    // in it.
    h.tags = std::move(*tags);
    return h;
}

// The shift by 28 puts the code's sign bit on top, and the arithmetic right shift then scales it.
// With index 0, shift 0 and rounding 128, code 7 gives 0x700000 + 128, which shifted down by 8 is
// 28672; code 15 with shift 12 gives -1.
std::int16_t xa_sample(History& h, std::uint32_t coeff_index, std::uint32_t shift_field, std::uint32_t code,
                       std::int32_t rounding) {
    const auto top = static_cast<std::int32_t>(code << 28);
    const std::int32_t v =
        (h.s1 * kK0[coeff_index] + h.s2 * kK1[coeff_index] + (top >> (8 + shift_field)) + rounding) >> 8;
    const std::int32_t clamped = std::clamp(v, -32768, 32767);
    // The clamped value is what later predictions see, which also keeps their products within 32
    // bits. s2 has to take the old s1 before s1 is replaced.
    h.s2 = h.s1;
    h.s1 = clamped;
    return static_cast<std::int16_t>(clamped);
}

// Each frame is 15 bytes for up to 28 samples, and the last must be present in full even if partly
// used: a count of 30 needs 30 bytes and takes 2 samples from the second frame. An oversized count
// ends in a truncation error.
Result<void> xa_v1_mono(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t count, History& history,
                        std::vector<std::int16_t>& out) {
    for (; count > 0; at += 15) {
        if (!util::has_bytes(bytes, at, 15)) return fail(Error::truncated(at, 15));
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(count, 28));
        coded_frame(bytes.data() + at, k, history, 128, out);
        count -= k;
    }
    return {};
}

Result<void> xa_v2_mono(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t count, History& history,
                        std::vector<std::int16_t>& out) {
    while (count > 0) {
        if (at >= bytes.size()) return fail(Error::truncated(at, 1));
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(count, 28));
        const std::uint8_t* f = bytes.data() + at;
        // A first byte of 0xEE marks a raw frame of 61 bytes: the marker, two history words and 28
        // big-endian samples. Other values start a 15-byte coded frame, decoded with rounding 0
        // where type 1 uses 128.
        if (f[0] == 0xEE) {
            if (!util::has_bytes(bytes, at, 61)) return fail(Error::truncated(at, 61));
            // The predictor restarts from the stored words, not from the raw samples that follow,
            // so the next coded frame depends on these two values.
            history.s1 = be16s(f + 1);
            history.s2 = be16s(f + 3);
            for (std::size_t j = 0; j < k; ++j) out.push_back(static_cast<std::int16_t>(be16s(f + 5 + 2 * j)));
            at += 61;
        } else {
            if (!util::has_bytes(bytes, at, 15)) return fail(Error::truncated(at, 15));
            coded_frame(f, k, history, 0, out);
            at += 15;
        }
        count -= k;
    }
    return {};
}

// The block supplies the sample count at 8 and two starting samples per channel from 12, so it
// decodes without any state from earlier blocks. Each 30-byte frame has 2 parameter bytes and 28
// code bytes, high nibbles for the left channel and low nibbles for the right.
Result<void> xa_stereo_block(std::span<const std::uint8_t> bytes, std::size_t at,
                             std::vector<std::vector<std::int16_t>>& out, std::size_t channels) {
    if (!util::has_bytes(bytes, at, 12)) return fail(Error::truncated(at + 8, 4));
    if (!util::has_bytes(bytes, at, 20)) return fail(Error::truncated(at + 12, 8));
    std::uint64_t count = util::le32(bytes.data() + at + 8);
    History left{i16_at(bytes, at + 12), i16_at(bytes, at + 14)};
    History right{i16_at(bytes, at + 16), i16_at(bytes, at + 18)};
    for (std::uint64_t pos = at + 20; count > 0; pos += 30) {
        if (!util::has_bytes(bytes, pos, 30)) return fail(Error::truncated(pos, 30));
        const std::uint8_t* f = bytes.data() + pos;
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(count, 28));
        for (std::size_t j = 0; j < k; ++j) out[0].push_back(xa_sample(left, (f[0] >> 4) & 3, f[1] >> 4, f[2 + j] >> 4, 128));
        if (channels > 1)
            for (std::size_t j = 0; j < k; ++j)
                out[1].push_back(xa_sample(right, f[0] & 3, f[1] & 0xF, f[2 + j] & 0xF, 128));
        count -= k;
    }
    return {};
}

// Channels longer than frames are cut and shorter ones end in zeros. With two channels, sample 3
// of channel 1 lands at 3 * 2 + 1 = 7.
std::vector<std::int16_t> interleave(std::vector<std::vector<std::int16_t>> channels, std::size_t frames) {
    const std::size_t n = channels.size();
    std::vector<std::int16_t> out(frames * n, 0);
    for (std::size_t c = 0; c < n; ++c) {
        const std::size_t have = std::min(frames, channels[c].size());
        for (std::size_t i = 0; i < have; ++i) out[i * n + c] = channels[c][i];
        channels[c] = {};
    }
    return out;
}

Result<Pcm> decode_schl(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return fail(Error::truncated(0, 4));
    if (!tag_is(bytes, 0, "SCHl")) return fail(Error::msg("not an SCHl stream"));
    auto h = header(bytes, 8);
    if (!h) return fail(h.error());
    const auto channels = static_cast<std::size_t>(h->channels);
    std::vector<std::vector<std::int16_t>> buffers(channels);
    std::vector<History> history(channels);
    std::vector<Vrl> vocelle(is_vocelle(h->coding) ? channels : 0);
    for (auto& v : vocelle) v.framed = h->coding == Coding::VocelleFramed;

    std::uint64_t pos = util::le32(bytes.data() + 4);
    // Running out of room for another 8-byte block head ends the stream like SCEl does, so a
    // stream without an end block still returns its samples.
    while (util::has_bytes(bytes, pos, 8)) {
        const std::size_t chunk = static_cast<std::size_t>(pos);
        if (tag_is(bytes, chunk, "SCEl")) break;
        const std::uint32_t size = util::le32(bytes.data() + chunk + 4);
        // The size includes the 8-byte head. Refusing less guarantees that pos moves forward; a
        // size of 0 would otherwise repeat the same block forever.
        if (size < 8) return fail(Error::msg(fmt::format("block of size {} at {:#x}", size, chunk)));
        if (tag_is(bytes, chunk, "SCDl")) {
            if (h->coding == Coding::StereoBlock) {
                if (auto r = xa_stereo_block(bytes, chunk, buffers, channels); !r) return fail(r.error());
            } else {
                if (!util::has_bytes(bytes, chunk, 12)) return fail(Error::truncated(chunk + 8, 4));
                const std::uint64_t n = util::le32(bytes.data() + chunk + 8);
                const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(pos + size, bytes.size()));
                for (std::size_t c = 0; n > 0 && c < channels; ++c) {
                    std::uint64_t start = 0;
                    if (h->version == 0) {
                        // Version 0 has no offset table; the channels' frames lie one after
                        // another. With n = 56, channel 1 starts 2 * 15 = 30 bytes after channel
                        // 0.
                        start = pos + 20 + c * (n / 28) * 15;
                    } else {
                        auto entry = util::u32_at(bytes, pos + 12 + 4 * c);
                        if (!entry) return fail(entry.error());
                        // Offsets count from the end of the table, one word per channel: with two
                        // channels an entry of 0 means pos + 20.
                        start = pos + 12 + 4 * channels + *entry;
                    }
                    Result<void> r;
                    switch (h->coding) {
                        // Type 1 frames begin 4 bytes past start, and those bytes are not read:
                        // the history carries on from the previous block.
                        case Coding::XaType1: r = xa_v1_mono(bytes, start + 4, n, history[c], buffers[c]); break;
                        case Coding::XaType2: r = xa_v2_mono(bytes, start, n, history[c], buffers[c]); break;
                        default: {
                            const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(start + 1, bytes.size()));
                            r = vocelle_channel(vocelle[c], bytes, from, end, n, buffers[c]);
                        }
                    }
                    if (!r) return fail(r.error());
                }
            }
        }
        pos += size;
    }
    std::size_t frames = SIZE_MAX;
    // The shortest channel sets the length, and a stream without sound blocks gives 0 frames. The
    // header's sample count can shorten this but never pads it.
    for (const auto& b : buffers) frames = std::min(frames, b.size());
    if (h->samples && *h->samples < frames) frames = static_cast<std::size_t>(*h->samples);
    return Pcm{interleave(std::move(buffers), frames), channels, h->rate};
}

Result<std::vector<std::optional<Pcm>>> decode_bnk(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return fail(Error::truncated(0, 4));
    if (!tag_is(bytes, 0, "BNKl")) return fail(Error::msg("not a little-endian BNKl bank"));
    if (bytes.size() < 5) return fail(Error::truncated(4, 1));
    if (bytes[4] != 4 && bytes[4] != 5) return fail(Error::msg(fmt::format("BNKl version {} not supported", bytes[4])));
    if (bytes.size() < 8) return fail(Error::truncated(6, 2));
    const std::size_t slots = util::le16(bytes.data() + 6);
    std::vector<std::optional<Pcm>> out;
    for (std::size_t i = 0; i < slots; ++i) {
        auto entry = util::u32_at(bytes, 20 + 4 * i);
        if (!entry) return fail(entry.error());
        if (*entry == 0) {
            // An empty slot keeps its place, so an index in the result equals the slot number in
            // the bank.
            out.emplace_back();
            continue;
        }
        // The offset is relative to its own table entry: slot 2 with value 100 points to 20 + 8 +
        // 100 = 128.
        const std::uint64_t at = 20 + 4 * i + std::uint64_t{*entry};
        auto h = header(bytes, static_cast<std::size_t>(at));
        if (!h) return fail(h.error());
        // A bank sound has no blocks to carry counts, so this tag is the sole source of its
        // length; in a stream it is optional.
        if (!h->samples) return fail(Error::msg(fmt::format("bank sound {} has no sample count", i)));
        if (is_vocelle(h->coding)) return fail(Error::msg("Vocelle bank sounds are not supported"));
        if (h->coding == Coding::StereoBlock) return fail(Error::msg("stereo Ovra-XA bank sounds are not supported"));
        const auto channels = static_cast<std::size_t>(h->channels);
        std::vector<std::vector<std::int16_t>> buffers(channels);
        for (std::size_t c = 0; c < channels; ++c) {
            const auto off = h->tags.find(kOffsetTags[c]);
            if (off == h->tags.end())
                return fail(Error::msg(fmt::format("bank sound {} has no offset for channel {}", i, c)));
            History hist;
            auto r = h->coding == Coding::XaType1 ? xa_v1_mono(bytes, off->second, *h->samples, hist, buffers[c])
                                                  : xa_v2_mono(bytes, off->second, *h->samples, hist, buffers[c]);
            if (!r) return fail(r.error());
        }
        // On success each decoder has appended exactly the tagged number of samples, so
        // interleave() neither cuts nor pads here.
        out.push_back(Pcm{interleave(std::move(buffers), static_cast<std::size_t>(*h->samples)), channels, h->rate});
    }
    return out;
}

}  // namespace zvk_formats::ovra_audio
