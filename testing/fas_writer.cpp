/*
 * Writes an animation set as two growing buffers: a data block with keys, times and records, and a
 * table that describes each animation and points into that block. Each animation's data is placed
 * first, because its table entry holds the resulting offsets. All animations share one data
 * buffer, so offsets count from the start of the block, not from the animation. The set's version
 * decides which table fields exist, and the container finally puts both parts behind a seven-word
 * header.
 */
#include "testing/fas_writer.hpp"

#include "testing/byte_buffer.hpp"

namespace zvk_testing::fas {

std::vector<std::uint8_t> container(std::array<std::uint32_t, 5> words, std::span<const std::uint8_t> data,
                                    std::span<const std::uint8_t> table) {
    // The table's size comes before the data's size, although the data itself comes first. The
    // header is 28 bytes, so data offset 0 is byte 28 of the file.
    ByteBuffer out;
    for (std::uint32_t w : words) out.u32(w);
    out.u32(static_cast<std::uint32_t>(table.size()));
    out.u32(static_cast<std::uint32_t>(data.size()));
    out.append(data);
    out.append(table);
    return out.bytes;
}

namespace {

struct Placed {
    std::uint32_t count = 0;
    std::uint32_t bones = 0;
    std::uint32_t records = 0;
    std::uint16_t stride = 0;
};

// Lays out bone numbers, then fixed-size records, then the keys they point at. Three keyed
// channels in an empty buffer put bones at 0 to 2, records at 4 and the first keys at 28. Any tag
// other than kKeyed takes the streamed list.
Placed place_codec(ByteBuffer& d, const Codec& codec) {
    Placed p;
    const bool keyed = codec.tag == kKeyed;
    p.count = static_cast<std::uint32_t>(keyed ? codec.keyed.size() : codec.streamed.size());
    // An empty codec adds no data and keeps zero offsets, which write_anim then leaves out of the
    // table.
    if (p.count == 0) return p;
    p.stride = keyed ? 8 : 20;
    p.bones = static_cast<std::uint32_t>(d.size());
    for (std::uint32_t i = 0; i < p.count; ++i) d.u8(keyed ? codec.keyed[i].bone : codec.streamed[i].bone);
    d.align4();
    p.records = static_cast<std::uint32_t>(d.size());
    // Space for all the records is reserved at once so that they stay contiguous; each is filled
    // in by position while its keys are appended behind them.
    d.zeros(std::size_t{p.stride} * p.count);
    for (std::uint32_t i = 0; i < p.count; ++i) {
        const std::size_t rec = p.records + std::size_t{p.stride} * i;
        if (!keyed) {
            const StreamedChannel& s = codec.streamed[i];
            d.put16(rec, s.channel);
            // The constants sit at bytes 8, 12 and 16 as raw float bits; bytes 2 to 7 of the
            // record stay zero.
            for (std::size_t c = 0; c < 3; ++c) d.put32(rec + 8 + 4 * c, std::bit_cast<std::uint32_t>(s.constant[c]));
            continue;
        }
        const KeyedChannel& k = codec.keyed[i];
        d.bytes[rec] = k.wide_times ? 1 : 0;
        d.put16(rec + 2, static_cast<std::uint16_t>(k.keys.size()));
        // Taken just before the keys are appended, so it is their offset. The times have no offset
        // of their own: they follow directly after the last key.
        d.put32(rec + 4, static_cast<std::uint32_t>(d.size()));
        for (const auto& key : k.keys) {
            for (std::int16_t v : key) d.i16(v);
        }
        for (std::uint16_t t : k.times) {
            if (k.wide_times) {
                d.u16(t);
            } else {
                // Only the low byte survives, so a time of 256 or more needs wide_times.
                d.u8(static_cast<std::uint8_t>(t));
            }
        }
        d.align4();
    }
    return p;
}

// Three levels deep: an 8-byte entry per group, pointing at 8-byte track records, which point at
// the values with their times right behind. Returns the offset of the group entries.
std::uint32_t place_morphs(ByteBuffer& d, const Anim& a) {
    const auto table = static_cast<std::uint32_t>(d.size());
    d.zeros(8 * a.morphs.size());
    for (std::size_t g = 0; g < a.morphs.size(); ++g) {
        const MorphGroup& group = a.morphs[g];
        const std::size_t records = d.size();
        d.put16(table + 8 * g, group.group);
        d.put16(table + 8 * g + 2, static_cast<std::uint16_t>(group.tracks.size()));
        d.put32(table + 8 * g + 4, static_cast<std::uint32_t>(records));
        d.zeros(8 * group.tracks.size());
        for (std::size_t j = 0; j < group.tracks.size(); ++j) {
            const MorphTrack& t = group.tracks[j];
            const std::size_t rec = records + 8 * j;
            const auto k = static_cast<std::uint16_t>(t.values.size());
            d.put16(rec, t.target);
            // The same field holds a channel number for streamed morphs and the count of values
            // otherwise.
            d.put16(rec + 2, a.streamed_morphs ? t.streamed_channel : k);
            const std::size_t v = d.size();
            d.put32(rec + 4, static_cast<std::uint32_t>(v));
            d.append(t.values);
            // The width of the times follows from the animation's end frame, not from a flag: up
            // to 255 they take one byte each.
            if (a.end_frame < 256) {
                for (std::uint16_t time : t.times) d.u8(static_cast<std::uint8_t>(time));
            } else {
                // Values are single bytes, so an odd count needs one of padding to put 16-bit
                // times on an even offset: three values place the times 4 bytes after the first
                // value.
                if (k % 2 != 0) d.u8(0);
                for (std::uint16_t time : t.times) d.u16(time);
            }
            d.align4();
        }
    }
    return table;
}

// One 8-byte entry per bone, with its number, frame count and the offset of its 16-bit frames. An
// odd count leaves two bytes of padding before the next list.
std::uint32_t place_vis(ByteBuffer& d, const Anim& a) {
    const auto table = static_cast<std::uint32_t>(d.size());
    d.zeros(8 * a.vis.size());
    for (std::size_t i = 0; i < a.vis.size(); ++i) {
        d.put16(table + 8 * i, a.vis[i].bone);
        d.put16(table + 8 * i + 2, static_cast<std::uint16_t>(a.vis[i].frames.size()));
        d.put32(table + 8 * i + 4, static_cast<std::uint32_t>(d.size()));
        for (std::uint16_t f : a.vis[i].frames) d.u16(f);
        d.align4();
    }
    return table;
}

void write_anim(ByteBuffer& t, ByteBuffer& d, const Anim& a, std::uint32_t version) {
    std::array<Placed, 3> codecs{};
    for (std::size_t k = 0; k < 3; ++k) codecs[k] = place_codec(d, a.codecs[k]);
    const std::uint32_t morphs = place_morphs(d, a);
    const std::uint32_t vis = place_vis(d, a);

    t.opt_str(a.name);
    t.u32(a.first_frame);
    t.u32(a.end_frame);
    t.f32(a.fps);
    const std::size_t masks = version >= 9 ? 6 : 5;
    for (std::size_t i = 0; i < masks; ++i) {
        // A mask beyond the list, an unset one and one with zero bits all come out as a single
        // zero word, with no length or words after it.
        const Mask* m = i < a.masks.size() && a.masks[i] ? &*a.masks[i] : nullptr;
        t.u32(m ? m->bits : 0);
        if (m == nullptr || m->bits == 0) continue;
        t.u32(static_cast<std::uint32_t>(m->words.size()));
        t.u32(m->aux);
        for (std::uint32_t w : m->words) t.u32(w);
    }
    t.u32(a.event_count);
    if (version >= 12) t.u8(a.streamed_morphs ? 1 : 0);
    t.u32(static_cast<std::uint32_t>(a.morphs.size()));
    // The offset is present only when there are groups; the count before it tells a reader whether
    // to expect it. Visibility tracks and codecs follow the same pattern.
    if (!a.morphs.empty()) t.u32(morphs);
    t.u8(a.aux_value ? 1 : 0);
    if (a.aux_value) t.u32(*a.aux_value);
    // From here the version tests add fields without replacing earlier ones, so their order is the
    // file's order and must not change.
    if (version >= 1) {
        for (std::size_t k = 0; k < 3; ++k) {
            t.u32(a.codecs[k].tag);
            t.u16(codecs[k].stride);
            t.u16(0);
            t.u32(codecs[k].count);
            if (codecs[k].count != 0) {
                t.u32(codecs[k].bones);
                t.u32(codecs[k].records);
            }
        }
    }
    if (version >= 2) {
        for (const auto& [x, step] : a.quant) {
            t.f32(x);
            t.f32(step);
        }
    }
    if (version >= 4) {
        t.u32(static_cast<std::uint32_t>(a.vis.size()));
        if (!a.vis.empty()) t.u32(vis);
    }
    if (version >= 7) {
        for (float b : a.bounds) t.f32(b);
    }
    if (version >= 11) {
        t.u32(a.aux_pair ? a.aux_pair->first : 0);
        // A first value of zero stands for no pair, so the second is then left out.
        if (a.aux_pair && a.aux_pair->first != 0) t.u32(a.aux_pair->second);
    }
}

}  // namespace

std::vector<std::uint8_t> write(const Set& set) {
    ByteBuffer data;
    ByteBuffer table;
    table.opt_str(set.name);
    if (set.version >= 3) table.u8(set.extra_name_byte);
    table.u32(static_cast<std::uint32_t>(set.anims.size()));
    for (const Anim& a : set.anims) write_anim(table, data, a, set.version);
    if (set.version >= 8) {
        for (std::uint32_t w : set.trailer) table.u32(w);
    }
    // Appended as raw bytes after the last field and counted in the table's size.
    table.append(set.table_tail);
    // The version is the fourth header word, between the second and third of the set's free words.
    return container({set.magic, set.header_words[0], set.header_words[1], set.version, set.header_words[2]}, data.bytes,
                     table.bytes);
}

}  // namespace zvk_testing::fas
