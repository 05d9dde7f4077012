/*
 * Lays out a model file in one growing buffer, reserving zeroed records and patching offsets and
 * counts into them once their targets are placed. The first part holds the header, textures and
 * the tree of groups, children and draws, with palettes and morphs beside their draws. Vertices
 * and strips come after it in a separate data area, so each draw's geometry record waits in a
 * pending list until that area begins. Offsets in the first part count from the start of the file,
 * those in the geometry records from the data area.
 */
#include "testing/fpm_writer.hpp"

#include <bit>

#include "testing/byte_buffer.hpp"

namespace zvk_testing::fpm {

// The sizes are the sums of what `encode` writes: 12 bytes of position and 8 of uv give 20, a
// normal adds 12, a colour 4, and the skinned format's slot with its padding 4. Change both
// together, since `write` divides by this size to count vertices.
std::uint8_t vertex_size(std::uint32_t format) {
    switch (format) {
        case 0x102: return 20;
        case 0x112: return 32;
        case 0x142: return 24;
        case 0x10000112: return 36;
        default: return 0;
    }
}

// An unknown format gets positions alone, while its `vertex_size` is 0.
std::vector<std::uint8_t> encode(std::uint32_t format, const std::vector<Vertex>& vertices) {
    ByteBuffer out;
    for (const Vertex& v : vertices) {
        for (float f : v.position) out.f32(f);
        switch (format) {
            case 0x102:
                for (float f : v.uv) out.f32(f);
                break;
            case 0x112:
                for (float f : v.normal) out.f32(f);
                for (float f : v.uv) out.f32(f);
                break;
            case 0x142:
                for (std::uint8_t c : v.bgra) out.u8(c);
                for (float f : v.uv) out.f32(f);
                break;
            case 0x10000112:
                for (float f : v.normal) out.f32(f);
                for (float f : v.uv) out.f32(f);
                out.u8(v.slot);
                out.zeros(3);
                break;
            default:
                break;
        }
    }
    return out.bytes;
}

// Bits 0-19 hold the byte position, 20-25 the stride and 26-31 the count; anything larger is cut
// to its field, so a run can state at most 63 deltas. Vertex 7 with base 0, stride 36 and count 1
// has position 48 + 7 * 36 = 300 and gives 0x640012C. `first_vertex` must not be below
// `morph_base`, or the unsigned subtraction wraps.
std::uint32_t run_header(std::uint32_t first_vertex, std::uint16_t morph_base, std::uint8_t stride, std::uint32_t count) {
    const std::uint32_t p = 48 + (first_vertex - morph_base) * stride;
    return (p & 0xFFFFF) | (std::uint32_t{stride} & 0x3F) << 20 | (count & 0x3F) << 26;
}

namespace {

// A draw whose geometry record at `geom` is still zero. The pointer refers into the caller's
// model, which must stay unchanged until `write` returns.
struct Pending {
    const Draw* draw;
    std::size_t geom;
};

void write_morphs(ByteBuffer& out, const MorphBlock& block, std::size_t draw_record) {
    const std::size_t at = out.size();
    out.put32(draw_record + 36, static_cast<std::uint32_t>(at));
    out.u16(block.first_channel);
    out.u16(static_cast<std::uint16_t>(block.slots.size()));
    // The block's own header is 2 + 2 + 4 = 8 bytes, so the slot table starts right after it.
    out.u32(static_cast<std::uint32_t>(at + 8));
    const std::size_t table = out.size();
    // The table, a start and a size per slot, is reserved before any runs are written, which keeps
    // it contiguous while the runs vary in length.
    out.zeros(8 * block.slots.size());
    for (std::size_t s = 0; s < block.slots.size(); ++s) {
        const MorphSlot& slot = block.slots[s];
        const std::size_t start = out.size();
        for (const MorphRun& run : slot.runs) {
            out.u32(run.header);
            for (const auto& d : run.deltas) {
                for (float f : d) out.f32(f);
            }
        }
        const auto size = static_cast<std::uint32_t>(out.size() - start);
        // A start of 0 marks the empty slot, but its size is still written beside it: 0 without
        // runs, unless set by hand.
        out.put32(table + 8 * s, slot.empty ? 0 : static_cast<std::uint32_t>(start));
        out.put32(table + 8 * s + 4, slot.size.value_or(size));
    }
}

}  // namespace

std::vector<std::uint8_t> write(const Model& model) {
    ByteBuffer out;
    out.text("FPM1");
    out.zeros(12);
    // The header record starts at 16, after the magic and three words. Those words, at 4, 8 and
    // 12, receive the file size, this offset and the data area's offset.
    const std::size_t header = out.size();
    out.put32(8, static_cast<std::uint32_t>(header));
    for (float f : model.transform) out.f32(f);
    out.zeros(32);
    out.zeros(16);  // counts and table offsets, filled below

    const std::size_t textures = out.size();
    out.put32(header + 104, static_cast<std::uint32_t>(model.textures.size()));
    out.put32(header + 108, static_cast<std::uint32_t>(textures));
    // Reserves the 12-byte records first, so the names of varying length follow the table and do
    // not split it.
    out.zeros(12 * model.textures.size());
    for (std::size_t i = 0; i < model.textures.size(); ++i) {
        const Texture& t = model.textures[i];
        out.put32(textures + 12 * i, static_cast<std::uint32_t>(out.size()));
        out.put32(textures + 12 * i + 4, t.param);
        out.put32(textures + 12 * i + 8, t.flags);
        out.cstr(t.name);
    }
    out.align4();

    const std::size_t groups = out.size();
    out.put32(header + 96, static_cast<std::uint32_t>(model.groups.size()));
    out.put32(header + 100, static_cast<std::uint32_t>(groups));
    out.zeros(48 * model.groups.size());

    std::vector<Pending> pending;
    for (std::size_t g = 0; g < model.groups.size(); ++g) {
        const Group& group = model.groups[g];
        const std::size_t children = out.size();
        out.put32(groups + 48 * g + 32, static_cast<std::uint32_t>(group.children.size()));
        out.put32(groups + 48 * g + 36, static_cast<std::uint32_t>(children));
        // Children, like groups and draws, take 48 bytes each and are reserved as a block, so
        // record `c` is found at `children + 48 * c` whatever its draws add behind it.
        out.zeros(48 * group.children.size());
        for (std::size_t c = 0; c < group.children.size(); ++c) {
            const Child& child = group.children[c];
            const std::size_t draws = out.size();
            out.put32(children + 48 * c + 32, static_cast<std::uint32_t>(child.draws.size()));
            out.put32(children + 48 * c + 36, child.param);
            out.put32(children + 48 * c + 40, static_cast<std::uint32_t>(draws));
            out.zeros(48 * child.draws.size());
            for (std::size_t d = 0; d < child.draws.size(); ++d) {
                const Draw& draw = child.draws[d];
                const std::size_t record = draws + 48 * d;
                for (std::size_t k = 0; k < 8; ++k) out.put32(record + 4 * k, std::bit_cast<std::uint32_t>(draw.floats[k]));
                out.put32(record + 44, draw.flags);
                const std::size_t geom = out.size();
                // Draw record fields: eight floats from 0, geometry offset at 32, morphs at 36,
                // palette at 40 and flags at 44. The morph and palette offsets stay 0 when the
                // draw has none.
                out.put32(record + 32, static_cast<std::uint32_t>(geom));
                out.zeros(48);
                pending.push_back({&draw, geom});
                if (draw.palette) {
                    out.put32(record + 40, static_cast<std::uint32_t>(out.size()));
                    // The palette's length is a single byte, so it can state at most 255 entries.
                    out.u8(static_cast<std::uint8_t>(draw.palette->size()));
                    for (std::uint8_t b : *draw.palette) out.u8(b);
                    out.align4();
                }
                if (draw.morphs) write_morphs(out, *draw.morphs, record);
            }
        }
    }

    // The data base; vertex arrays start 16 bytes past their offset.
    out.align4();
    // Must be taken after the alignment above, as the geometry offsets below are measured from it.
    const std::size_t base = out.size();
    out.put32(12, static_cast<std::uint32_t>(base));
    out.zeros(16);
    for (const Pending& p : pending) {
        const Draw& draw = *p.draw;
        const std::uint8_t stride = draw.stride.value_or(vertex_size(draw.format));
        // The test for stride 0 prevents a division by zero for unknown formats. The overrides
        // change only the recorded stride and count; the vertex bytes are written as given.
        const std::uint16_t count = draw.vertex_count.value_or(
            stride == 0 ? 0 : static_cast<std::uint16_t>(draw.vertices.size() / stride));
        out.put32(p.geom + 0, static_cast<std::uint32_t>(out.size() - base - 16));
        out.put32(p.geom + 8, draw.format);
        out.put16(p.geom + 16, draw.morph_base);
        out.put16(p.geom + 18, static_cast<std::uint16_t>(draw.strip.size()));
        out.bytes[p.geom + 20] = stride;
        out.put16(p.geom + 22, count);
        out.append(draw.vertices);
        out.align4();
        // This offset counts from `base` itself, while the vertex offset leaves out the 16 leading
        // bytes. With four 36-byte vertices in the first draw, the vertex field is 0 and the strip
        // field is 16 + 144 = 160.
        out.put32(p.geom + 4, static_cast<std::uint32_t>(out.size() - base));
        for (std::uint16_t i : draw.strip) out.u16(i);
        out.align4();
        out.zeros(16);
    }
    // The total size is known only now that the last strip is written.
    out.put32(4, static_cast<std::uint32_t>(out.size()));
    return out.bytes;
}

}  // namespace zvk_testing::fpm
