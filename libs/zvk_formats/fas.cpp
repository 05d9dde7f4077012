/*
 * Reads animation sets and the separate streamed file some of them need, and samples the decoded
 * tracks at a given time. Fas::parse splits the container and walks its table in order, which
 * yields animation records holding offsets into the data part. Those offsets are followed later,
 * when channels, morph_tracks or vis_tracks is called for one animation. These decoders charge a
 * budget for what they read, so records that point repeatedly at the same bytes cannot expand
 * without limit. Sfa supplies the per-frame values for streamed channels, and the two sample
 * methods interpolate the results.
 */
#include "zvk_formats/fas.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "zvk_core/cast.hpp"
#include "zvk_formats/container.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_formats::fas {

using util::Budget;
using util::Error;
using util::fail;
using util::Reader;
using util::u16_at;
using util::u32_at;
using util::u8_at;

namespace {

Result<std::optional<BitSet>> read_mask(Reader& r) {
    auto bits = r.u32();
    if (!bits) return fail(bits.error());
    // A zero bit count is the whole record: neither word count nor aux value follows, so reading
    // on would take bytes of the next field.
    if (*bits == 0) return std::optional<BitSet>{};
    BitSet set;
    set.bits = *bits;
    auto count = r.u32();
    if (!count) return fail(count.error());
    auto aux = r.u32();
    if (!aux) return fail(aux.error());
    set.aux = *aux;
    // Memory is set aside only for a count that fits the remaining bytes. A count that does not
    // fit goes on to fail at a read in the loop.
    if (util::fits(r.data, r.pos, *count, 4)) set.words.reserve(*count);
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto w = r.u32();
        if (!w) return fail(w.error());
        set.words.push_back(*w);
    }
    return std::optional<BitSet>(std::move(set));
}

// A u32 that is followed by a second u32 when it is not zero.
Result<std::optional<std::pair<std::uint32_t, std::uint32_t>>> read_counted(Reader& r) {
    auto first = r.u32();
    if (!first) return fail(first.error());
    if (*first == 0) return std::optional<std::pair<std::uint32_t, std::uint32_t>>{};
    auto second = r.u32();
    if (!second) return fail(second.error());
    return std::optional<std::pair<std::uint32_t, std::uint32_t>>({*first, *second});
}

Error out_of_range(std::uint32_t k) { return Error::msg(fmt::format("SFA channel {} out of range", k)); }

// Every record and array is charged the bytes it is read from, before it is
// decoded.
Result<void> spend(Budget& budget, std::uint64_t bytes) {
    if (!budget.spend(bytes)) return fail(Error::msg(fmt::format("animation data expands past {} bytes", budget.limit)));
    return {};
}

// A streamed channel reads three floats per frame.
std::uint64_t streamed_bytes(const Sfa& streamed) { return 12 * std::uint64_t{streamed.frames}; }

// Decodes a record of flags, a 16-bit key count at 2 and a data offset at 4. The keys come first,
// as three 16-bit numbers each, and the times follow directly. The caller fills in the bone.
Result<Channel> keyed_channel(std::span<const std::uint8_t> d, std::uint64_t record, double step, Budget& budget) {
    auto flags = u8_at(d, record);
    if (!flags) return fail(flags.error());
    auto n = u16_at(d, record + 2);
    if (!n) return fail(n.error());
    auto k = u32_at(d, record + 4);
    if (!k) return fail(k.error());
    const bool wide = (*flags & 1) != 0;
    // Eight bytes for the record, then six per key and one or two per time. Ten keys cost 78 bytes
    // with narrow times and 88 with wide ones.
    if (auto spent = spend(budget, 8 + std::uint64_t{*n} * (wide ? 8 : 7)); !spent) return fail(spent.error());
    const std::uint64_t keys_at = *k;
    const std::uint64_t times_at = keys_at + 6 * std::uint64_t{*n};
    Channel ch;
    for (std::uint64_t j = 0; j < *n; ++j) {
        std::array<double, 3> key{};
        for (std::uint64_t c = 0; c < 3; ++c) {
            auto raw = u16_at(d, keys_at + 6 * j + 2 * c);
            if (!raw) return fail(raw.error());
            // The cast through int16 restores the sign: 0xFFFF becomes -1 and so gives -step, not
            // 65535 steps.
            key[c] = static_cast<double>(static_cast<std::int16_t>(*raw)) * step;
        }
        ch.keys.push_back(key);
    }
    for (std::uint64_t j = 0; j < *n; ++j) {
        if (wide) {
            auto time = u16_at(d, times_at + 2 * j);
            if (!time) return fail(time.error());
            ch.times.push_back(*time);
        } else {
            auto time = u8_at(d, times_at + j);
            if (!time) return fail(time.error());
            ch.times.push_back(*time);
        }
    }
    return ch;
}

Result<Channel> streamed_channel(std::span<const std::uint8_t> d, std::uint64_t record, const Sfa* streamed,
                                 Budget& budget) {
    auto k = u16_at(d, record);
    if (!k) return fail(k.error());
    Channel ch;
    // Zero marks a constant channel whose value sits in the record itself, so no streamed file is
    // needed. One key at time 0 makes Channel::sample return it for every t. The charge is 8 bytes
    // of record plus three floats, 20 in all.
    if (*k == 0) {
        if (auto spent = spend(budget, 20); !spent) return fail(spent.error());
        std::array<double, 3> key{};
        for (std::uint64_t c = 0; c < 3; ++c) {
            auto v = util::f32_at(d, record + 8 + 4 * c);
            if (!v) return fail(v.error());
            key[c] = *v;
        }
        ch.keys.push_back(key);
        ch.times.push_back(0);
        return ch;
    }
    if (streamed == nullptr) return fail(Error::msg("Streamed3 channel needs the cutscene .sfa file"));
    // Stream numbers start at 1. Zero has been dealt with above, so the subtraction cannot wrap.
    if (*k - 1u >= streamed->offsets.size()) return fail(out_of_range(*k));
    // Charged before frames_of builds its vector: 100 frames cost 2 + 1200 bytes.
    if (auto spent = spend(budget, 2 + streamed_bytes(*streamed)); !spent) return fail(spent.error());
    auto frames = streamed->frames_of(*k);
    if (!frames) return fail(frames.error());
    ch.keys = std::move(*frames);
    ch.times.resize(ch.keys.size());
    // Streamed keys have no stored times; key i belongs to frame i. Filling both lists to the same
    // length also meets the check in Channel::sample.
    for (std::size_t i = 0; i < ch.times.size(); ++i) ch.times[i] = static_cast<std::uint32_t>(i);
    return ch;
}

}  // namespace

Result<Fas> Fas::parse(std::span<const std::uint8_t> bytes) {
    auto c = container::split(bytes);
    if (!c) return fail(c.error());
    const auto& words = c->words;
    Fas fas;
    fas.magic = words[0];
    fas.header_words = {words[1], words[2], words[4]};
    fas.version = words[3];
    fas.table_size = words[5];
    fas.data_size = words[6];
    // Tested before the table is touched, since the table layout means nothing under another
    // magic.
    if (fas.magic != kMagic) return fail(Error::msg("not a .fas file"));
    fas.data = c->data;

    Reader r(c->table);
    auto name = r.opt_str();
    if (!name) return fail(name.error());
    fas.name = std::move(*name);
    if (fas.version >= 3) {
        auto extra = r.u8();
        if (!extra) return fail(extra.error());
        // A non-zero byte is refused because the data it announces is not decoded, and without its
        // length the animation count after it could not be found.
        if (*extra != 0) return fail(Error::msg("anim-set extra name table not supported"));
    }
    auto count = r.u32();
    if (!count) return fail(count.error());
    // Nothing is reserved for the stated count. Each animation uses up table bytes, so too large a
    // count ends in a read error.
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto anim = read_anim(r, fas.version);
        if (!anim) return fail(anim.error());
        fas.anims.push_back(std::move(*anim));
    }
    if (fas.version >= 8) {
        std::array<std::uint32_t, 3> trailer{};
        for (auto& t : trailer) {
            auto v = r.u32();
            if (!v) return fail(v.error());
            t = *v;
        }
        fas.trailer = trailer;
    }
    // The walk must end exactly at the stated table size. A field read under the wrong version
    // rule shifts what follows, and this catches a shift that the reads themselves let through.
    if (r.pos != fas.table_size) return fail(container::unconsumed(r.pos, fas.table_size));
    return fas;
}

// Reads one animation record from the reader's current position. There are no field markers, so
// the order of reads and the version tests are the format itself: skipping or adding one read
// misplaces every later field and every later animation.
Result<Anim> Fas::read_anim(Reader& r, std::uint32_t version) {
    Anim a;
    auto name = r.opt_str();
    if (!name) return fail(name.error());
    a.name = std::move(*name);
    auto first = r.u32();
    if (!first) return fail(first.error());
    auto end = r.u32();
    if (!end) return fail(end.error());
    auto fps = r.f32();
    if (!fps) return fail(fps.error());
    a.first_frame = *first;
    a.end_frame = *end;
    a.fps = *fps;

    // Version 9 adds a sixth mask. Absent masks are stored as empty entries, so a mask's index
    // stays the same whichever others are missing.
    const int masks = version >= 9 ? 6 : 5;
    for (int i = 0; i < masks; ++i) {
        auto m = read_mask(r);
        if (!m) return fail(m.error());
        a.masks.push_back(std::move(*m));
    }
    auto events = r.u32();
    if (!events) return fail(events.error());
    // Only an empty event list can be passed over, because the size of an entry is not known here.
    if (*events != 0) return fail(Error::msg("event entries not supported"));
    if (version >= 12) {
        auto s = r.u8();
        if (!s) return fail(s.error());
        a.streamed_morphs = *s != 0;
    }
    auto morphs = read_counted(r);
    if (!morphs) return fail(morphs.error());
    // The file gives the count first and the offset second, while Table takes the offset first,
    // hence the swap. The same holds for vis below.
    if (*morphs) a.morphs = Table{(*morphs)->second, (*morphs)->first};
    auto aux = r.u8();
    if (!aux) return fail(aux.error());
    if (*aux != 0) {
        auto v = r.u32();
        if (!v) return fail(v.error());
        a.aux_value = *v;
    }
    if (version >= 1) {
        for (int k = 0; k < 3; ++k) {
            CodecArray c;
            auto tag = r.u32();
            if (!tag) return fail(tag.error());
            auto stride = r.u16();
            if (!stride) return fail(stride.error());
            if (auto skip = r.skip(2); !skip) return fail(skip.error());
            auto n = r.u32();
            if (!n) return fail(n.error());
            c.tag = *tag;
            c.stride = *stride;
            c.count = *n;
            // The two offsets are present only for a non-empty array, so an entry takes 12 bytes
            // when empty and 20 otherwise.
            if (c.count != 0) {
                auto bones = r.u32();
                if (!bones) return fail(bones.error());
                auto records = r.u32();
                if (!records) return fail(records.error());
                c.bones_offset = *bones;
                c.records_offset = *records;
            }
            a.codecs.push_back(c);
        }
    }
    // The pairs run parallel to the codec arrays: channels scales keyed array k by the second
    // number of pair k. Version 1 has codecs but no pairs, which leaves quant empty.
    if (version >= 2) {
        for (int k = 0; k < 3; ++k) {
            auto x = r.f32();
            if (!x) return fail(x.error());
            auto step = r.f32();
            if (!step) return fail(step.error());
            a.quant.emplace_back(*x, *step);
        }
    }
    if (version >= 4) {
        auto vis = read_counted(r);
        if (!vis) return fail(vis.error());
        if (*vis) a.vis = Table{(*vis)->second, (*vis)->first};
    }
    if (version >= 7) {
        std::array<float, 6> b{};
        for (auto& v : b) {
            auto f = r.f32();
            if (!f) return fail(f.error());
            v = *f;
        }
        a.bounds = b;
    }
    if (version >= 11) {
        auto pair = read_counted(r);
        if (!pair) return fail(pair.error());
        a.aux_pair = *pair;
    }
    return a;
}

// The limit grows with the bytes available to decode, so the streamed file counts towards it when
// there is one.
Budget Fas::decode_budget(const Sfa* streamed) const {
    return Budget::for_size(data.size() + (streamed ? streamed->data.size() : 0));
}

// This overload starts a new budget on each call. To hold several decodes to one shared limit,
// pass the same Budget to the overload that takes one. The same choice exists for morph and vis
// tracks.
Result<std::vector<Channel>> Fas::channels(const Anim& anim, std::size_t kind, const Sfa* streamed) const {
    Budget fresh = decode_budget(streamed);
    return channels(anim, kind, streamed, fresh);
}

Result<std::vector<MorphTrack>> Fas::morph_tracks(const Anim& anim, const Sfa* streamed) const {
    Budget fresh = decode_budget(streamed);
    return morph_tracks(anim, streamed, fresh);
}

Result<std::vector<VisTrack>> Fas::vis_tracks(const Anim& anim) const {
    Budget fresh = decode_budget(nullptr);
    return vis_tracks(anim, fresh);
}

Result<std::vector<Channel>> Fas::channels(const Anim& anim, std::size_t kind, const Sfa* streamed,
                                           Budget& budget) const {
    std::vector<Channel> out;
    // A kind past the stored arrays, as in a version 0 set, gives an empty list and not an error.
    if (kind >= anim.codecs.size() || anim.codecs[kind].count == 0) return out;
    const CodecArray& codec = anim.codecs[kind];
    for (std::uint64_t i = 0; i < codec.count; ++i) {
        // Pays for the bone byte; the record and its keys are charged by the helper that decodes
        // them.
        if (auto spent = spend(budget, 1); !spent) return fail(spent.error());
        auto bone = u8_at(data, std::uint64_t{codec.bones_offset} + i);
        if (!bone) return fail(bone.error());
        // The step between records comes from the file. With records at 0x100 and a stride of 8,
        // record 3 is at 0x118.
        const std::uint64_t record = codec.records_offset + i * codec.stride;
        if (codec.tag != kCodecKeyed && codec.tag != kCodecStreamed3) {
            return fail(Error::msg(fmt::format("codec {:#x} not supported", codec.tag)));
        }
        // A set without quantisation steps (version 1) cannot scale keyed keys.
        if (codec.tag == kCodecKeyed && kind >= anim.quant.size()) {
            return fail(Error::msg("keyed channel without a quantisation step"));
        }
        auto ch = codec.tag == kCodecKeyed
                      ? keyed_channel(data, record, static_cast<double>(anim.quant[kind].second), budget)
                      : streamed_channel(data, record, streamed, budget);
        if (!ch) return fail(ch.error());
        ch->bone = *bone;
        out.push_back(std::move(*ch));
    }
    return out;
}

// Follows two levels of 8-byte records: a group gives a track count and the offset of its track
// records, and a track gives a target, a number k and an offset. For streamed morphs k is a stream
// number; otherwise it is the key count and the offset leads to value bytes followed by times.
Result<std::vector<MorphTrack>> Fas::morph_tracks(const Anim& anim, const Sfa* streamed, Budget& budget) const {
    std::vector<MorphTrack> out;
    if (!anim.morphs) return out;
    const auto [table, groups] = *anim.morphs;
    // Frame numbers above 255 do not fit in a byte, so longer animations store 16-bit times. The
    // test on end_frame further down is the same condition reversed.
    const bool wide = anim.end_frame > 255;
    for (std::uint64_t g = 0; g < groups; ++g) {
        const std::uint64_t at = table + 8 * g;
        if (auto spent = spend(budget, 8); !spent) return fail(spent.error());
        auto group = u16_at(data, at);
        if (!group) return fail(group.error());
        auto tracks = u16_at(data, at + 2);
        if (!tracks) return fail(tracks.error());
        auto records = u32_at(data, at + 4);
        if (!records) return fail(records.error());
        for (std::uint64_t j = 0; j < *tracks; ++j) {
            const std::uint64_t rec = *records + 8 * j;
            if (auto spent = spend(budget, 8); !spent) return fail(spent.error());
            auto target = u16_at(data, rec);
            if (!target) return fail(target.error());
            auto k = u16_at(data, rec + 2);
            if (!k) return fail(k.error());
            auto v = u32_at(data, rec + 4);
            if (!v) return fail(v.error());
            MorphTrack track;
            track.group = *group;
            track.target = *target;
            track.wide = wide;
            if (anim.streamed_morphs) {
                // A track without a stream is left out quietly, as is every streamed track when no
                // file is given. streamed_channel treats the missing file as an error instead.
                if (streamed == nullptr || *k == 0) continue;
                if (*k - 1u >= streamed->offsets.size()) return fail(out_of_range(*k));
                if (auto spent = spend(budget, streamed_bytes(*streamed)); !spent) return fail(spent.error());
                auto frames = streamed->frames_of(*k);
                if (!frames) return fail(frames.error());
                std::vector<float> dense;
                dense.reserve(frames->size());
                // Only the first of the three floats is the weight, though the budget paid for all
                // three because frames_of decodes them.
                for (const auto& f : *frames) dense.push_back(static_cast<float>(f[0]));
                track.dense = std::move(dense);
                out.push_back(std::move(track));
                continue;
            }
            const std::uint64_t values_at = *v;
            if (auto spent = spend(budget, std::uint64_t{*k} * (wide ? 3 : 2)); !spent) return fail(spent.error());
            // The iterator arithmetic below is unchecked, so the range must be proved first.
            if (!util::has_bytes(data, values_at, *k)) return fail(Error::truncated(values_at, *k));
            track.values.assign(data.begin() + static_cast<std::ptrdiff_t>(values_at),
                                data.begin() + static_cast<std::ptrdiff_t>(values_at + *k));
            if (anim.end_frame < 256) {
                const std::uint64_t times_at = values_at + *k;
                if (!util::has_bytes(data, times_at, *k)) return fail(Error::truncated(times_at, *k));
                for (std::uint64_t i = 0; i < *k; ++i) track.times.push_back(data[times_at + i]);
            } else {
                // Wide times start an even distance from the values: five value bytes are followed
                // by one byte of padding, which puts the times at values_at + 6.
                const std::uint64_t times_at = values_at + *k + (*k % 2);
                if (!util::has_bytes(data, times_at, 2 * std::uint64_t{*k})) {
                    return fail(Error::truncated(times_at, 2 * std::uint64_t{*k}));
                }
                for (std::uint64_t i = 0; i < *k; ++i) track.times.push_back(util::le16(data.data() + times_at + 2 * i));
            }
            out.push_back(std::move(track));
        }
    }
    return out;
}

// Each 8-byte record holds a bone, a count and the offset of that many 16-bit frame numbers, which
// are handed on as stored.
Result<std::vector<VisTrack>> Fas::vis_tracks(const Anim& anim, Budget& budget) const {
    std::vector<VisTrack> out;
    if (!anim.vis) return out;
    const auto [table, count] = *anim.vis;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = table + 8 * i;
        auto bone = u16_at(data, at);
        if (!bone) return fail(bone.error());
        auto m = u16_at(data, at + 2);
        if (!m) return fail(m.error());
        auto f = u32_at(data, at + 4);
        if (!f) return fail(f.error());
        if (auto spent = spend(budget, 8 + 2 * std::uint64_t{*m}); !spent) return fail(spent.error());
        VisTrack track;
        track.bone = *bone;
        // le16 below works on a bare pointer, so the whole list is checked before the loop.
        if (!util::has_bytes(data, *f, 2 * std::uint64_t{*m})) return fail(Error::truncated(*f, 2 * std::uint64_t{*m}));
        for (std::uint64_t j = 0; j < *m; ++j) track.frames.push_back(util::le16(data.data() + *f + 2 * j));
        out.push_back(std::move(track));
    }
    return out;
}

std::array<double, 3> Channel::sample(double t, std::uint32_t end_frame) const {
    // Without a time for every key there is nothing to interpolate, and the result is the zero
    // vector.
    if (keys.empty() || times.size() < keys.size()) return {0, 0, 0};
    if (keys.size() == 1) return keys[0];
    const auto lerp = [](const std::array<double, 3>& a, const std::array<double, 3>& b, double x) {
        return std::array<double, 3>{(1 - x) * a[0] + x * b[0], (1 - x) * a[1] + x * b[1], (1 - x) * a[2] + x * b[2]};
    };
    // The whole frame number picks the segment, while the blend uses the full t. With keys at 0
    // and 10 and t = 4.5, frame 4 selects the first segment and the weight is 0.45.
    const auto f = zvk_core::saturating_cast<std::int64_t>(t);
    for (std::size_t k = 1; k < keys.size(); ++k) {
        if (static_cast<std::int64_t>(times[k]) > f) {
            const double t0 = times[k - 1];
            const double t1 = times[k];
            return lerp(keys[k - 1], keys[k], (t - t0) / (t1 - t0));
        }
    }
    const std::uint32_t last = times[keys.size() - 1];
    // Returning here also avoids dividing by zero below.
    if (last == end_frame) return keys.back();
    // After the last key the track heads back to its first key, reaching it at end_frame so that a
    // loop closes smoothly. With the last key at 20, an end of 30 and t = 25, the result is
    // halfway between them.
    const double x = (t - last) / (static_cast<double>(end_frame) - last);
    return lerp(keys.back(), keys.front(), x);
}

std::optional<float> MorphTrack::sample(float t) const {
    if (dense) {
        const std::vector<float>& w = *dense;
        if (w.empty()) return std::nullopt;
        const auto i = zvk_core::saturating_cast<std::uint64_t>(std::floor(std::max(t, 0.0f)));
        // From the last frame on the final weight holds. This also keeps w[i + 1] in range, and
        // the empty test above keeps size() - 1 from wrapping.
        if (i >= w.size() - 1) return w.back();
        const float a = w[i];
        const float b = w[i + 1];
        return a + (t - static_cast<float>(i)) * (b - a);
    }
    const std::size_t n = std::min(values.size(), times.size());
    if (n == 0) return std::nullopt;
    // Maps a byte to a weight in steps of 1/128 with an offset of -0.5: 64 gives 0, 192 gives 1,
    // and the ends are -0.5 and about 1.49.
    const auto value = [&](std::size_t i) { return static_cast<float>(values[i]) * 0.0078125f - 0.5f; };
    // The frame after t; 16-bit tracks compare it in 16 bits as the game does,
    // 8-bit tracks at full width (so t at 255 and beyond gives the last key).
    std::int64_t c = std::int64_t{zvk_core::saturating_cast<std::int32_t>(t)} + 1;
    // At t = 65535 the next frame, 65536, becomes 0 here, so the first segment is chosen.
    if (wide) c = static_cast<std::uint16_t>(c);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Finds the first key at or after the next whole frame. With times 0 and 8 and t = 2, c is
        // 3, the first segment matches and x is 0.25.
        if (times[i + 1] >= c) {
            const float x = (t - static_cast<float>(times[i])) / static_cast<float>(times[i + 1] - times[i]);
            return (1 - x) * value(i) + x * value(i + 1);
        }
    }
    // Past the last key the value holds; unlike Channel::sample, it does not blend back to the
    // first key.
    return value(n - 1);
}

// Gives the largest bit count among the masks present in the set's animations, or 0 when there are
// none.
std::uint32_t widest_mask(const Fas& set) {
    std::uint32_t widest = 0;
    for (const Anim& a : set.anims) {
        for (const auto& m : a.masks) {
            if (m) widest = std::max(widest, m->bits);
        }
    }
    return widest;
}

Result<Sfa> Sfa::parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return fail(Error::truncated(0, 4));
    if (!(bytes[0] == 'S' && bytes[1] == 'F' && bytes[2] == 'A' && bytes[3] == '0')) {
        return fail(Error::msg("not an SFA0 file"));
    }
    // Four 16-bit numbers from byte 8: channel count, frame count, start of the frame data and
    // bytes per frame. The channel offsets follow at 16.
    std::array<std::uint16_t, 4> words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        auto w = u16_at(bytes, 8 + 2 * i);
        if (!w) return fail(w.error());
        words[i] = *w;
    }
    Sfa sfa;
    sfa.data = bytes;
    sfa.frames = words[1];
    sfa.data_start = words[2];
    sfa.stride = words[3];
    if (util::fits(bytes, 16, words[0], 2)) sfa.offsets.reserve(words[0]);
    for (std::uint64_t i = 0; i < words[0]; ++i) {
        auto o = u16_at(bytes, 16 + 2 * i);
        if (!o) return fail(o.error());
        sfa.offsets.push_back(*o);
    }
    // The frames must fill the file exactly: 100 frames of 24 bytes starting at 32 need 2432
    // bytes. The channel offsets are not tested here; frames_of uses checked reads for them.
    if (std::uint64_t{sfa.frames} * sfa.stride + sfa.data_start != bytes.size()) {
        return fail(Error::msg("SFA size mismatch"));
    }
    return sfa;
}

Result<std::vector<std::array<double, 3>>> Sfa::frames_of(std::uint16_t k) const {
    if (k == 0 || k > offsets.size()) return fail(out_of_range(k));
    std::vector<std::array<double, 3>> out;
    out.reserve(frames);
    // An offset is the channel's place within a frame, and frames lie stride bytes apart. With
    // data at 32, offset 12 and stride 24, frame 2 is read at 32 + 12 + 48 = 92.
    const std::uint64_t base = std::uint64_t{data_start} + offsets[k - 1];
    for (std::uint64_t f = 0; f < frames; ++f) {
        std::array<double, 3> v{};
        for (std::uint64_t c = 0; c < 3; ++c) {
            auto x = util::f32_at(data, base + std::uint64_t{stride} * f + 4 * c);
            if (!x) return fail(x.error());
            v[c] = *x;
        }
        out.push_back(v);
    }
    return out;
}

}  // namespace zvk_formats::fas
