/*
 * Tests the model reader on files built in memory by the test writer. Most cases write a small
 * valid model, then damage a header field, an offset or a morph run and compare the exact error,
 * so the order of the reader's checks is pinned as well. The last two tests redirect table entries
 * at shared data to prove that small files cannot expand past the budget. A parsed model borrows
 * its byte vector, so the vector must stay alive and must not be resized while the model is used.
 */
#include "zvk_formats/fpm.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/byte_buffer.hpp"
#include "testing/fpm_writer.hpp"

namespace {

namespace fpm = zvk_formats::fpm;
namespace w = zvk_testing::fpm;
using zvk_formats::util::Error;
using Bytes = std::vector<std::uint8_t>;

// The x of each position equals the vertex index. Format 0x102 gives a stride of 20, the number
// that the morph and size checks below build on.
w::Draw plain_draw(std::vector<std::uint16_t> strip, std::size_t vertices = 3) {
    w::Draw d;
    d.format = 0x102;
    std::vector<w::Vertex> vs(vertices);
    for (std::size_t i = 0; i < vs.size(); ++i) vs[i].position = {float(i), 0, 0};
    d.vertices = w::encode(d.format, vs);
    d.strip = std::move(strip);
    return d;
}

// Puts the draw at group 0, child 0, draw 0, which is where the tests look it up.
w::Model one_draw(w::Draw d) {
    w::Model m;
    m.groups.push_back({{w::Child{{std::move(d)}, 0}}});
    return m;
}

TEST(Fpm, ParsesTablesAndReadsDrawDataOnDemand) {
    w::Model m;
    m.transform[12] = 5.0f;
    m.textures = {{"wood", 7, 0x30001}, {"caf\xE9", 0, 0}};
    w::Draw a = plain_draw({0, 1, 2}, 3);
    a.flags = (1u << 21) | 1;
    a.floats[0] = 2.5f;
    // The second draw differs in every optional part: it has the skinned format, a palette, and a
    // slot number in vertex 1 that is looked up in the raw bytes below.
    w::Draw b;
    b.format = 0x10000112;
    std::vector<w::Vertex> vs(2);
    vs[1].slot = 1;
    b.vertices = w::encode(b.format, vs);
    b.strip = {0, 1, 1};
    b.palette = std::vector<std::uint8_t>{4, 9};
    m.groups.push_back({{w::Child{{a}, 11}, w::Child{{b}, 0}}});
    // A group without children must survive as an empty entry instead of being dropped or failing.
    m.groups.push_back({});
    const Bytes file = w::write(m);

    auto parsed = fpm::Fpm::parse(file);
    ASSERT_TRUE(parsed) << parsed.error().text();
    const fpm::Fpm& f = *parsed;
    EXPECT_EQ(f.transform[12], 5.0f);
    ASSERT_EQ(f.textures.size(), 2u);
    EXPECT_EQ(f.textures[0].name, "wood");
    EXPECT_EQ(f.textures[0].param, 7u);
    EXPECT_EQ(f.textures[0].flags, 0x30001u);
    EXPECT_EQ(f.textures[1].name, "caf\xC3\xA9");  // Latin-1 é
    ASSERT_EQ(f.groups.size(), 2u);
    ASSERT_EQ(f.groups[0].children.size(), 2u);
    EXPECT_TRUE(f.groups[1].children.empty());
    EXPECT_EQ(f.groups[0].children[0].param, 11u);

    const fpm::Draw& da = f.groups[0].children[0].draws.at(0);
    EXPECT_EQ(da.floats[0], 2.5f);
    EXPECT_EQ(da.flags, (1u << 21) | 1);
    EXPECT_EQ(da.geom.format, 0x102u);
    EXPECT_EQ(da.geom.stride, 20);
    EXPECT_EQ(da.geom.vertex_count, 3);
    // 3 vertices of 20 bytes each.
    EXPECT_EQ(f.vertex_bytes(da)->size(), 60u);
    EXPECT_EQ(*f.indices(da), (std::vector<std::uint16_t>{0, 1, 2}));
    // The outer `*` unwraps the result, so these two lines check that a missing palette or morph
    // block is a success holding no value, not an error.
    EXPECT_EQ(*f.palette(da), std::nullopt);
    EXPECT_EQ(*f.morphs(da), std::nullopt);

    const fpm::Draw& db = f.groups[0].children[1].draws.at(0);
    EXPECT_EQ(db.geom.stride, 36);
    EXPECT_EQ(*f.palette(db), (std::optional<std::vector<std::uint8_t>>{{4, 9}}));
    // Vertex 1 starts at byte 36, one stride in, and its slot sits 32 bytes into the vertex.
    EXPECT_EQ((*f.vertex_bytes(db))[36 + 32], 1);  // palette slot of vertex 1
}

TEST(Fpm, HeaderFaultsInTheirOrder) {
    const Bytes good = w::write(one_draw(plain_draw({0, 1, 2})));
    // The size field still states the old length, so a single extra byte must be refused.
    Bytes longer = good;
    longer.push_back(0);
    Bytes wrong_magic = good;
    wrong_magic[3] = '2';
    // Eight bytes whose size field is correct: magic and size pass, and the next read, the header
    // offset at 8, is the first to fail.
    zvk_testing::ByteBuffer only_size;
    only_size.text("FPM1");
    only_size.u32(8);

    struct Case {
        Bytes bytes;
        std::string text;
    };
    // The cases follow the order of the checks in `parse`, each passing the earlier ones and
    // stopping at the next. The six-byte case has a valid magic but only half a size field.
    const std::vector<Case> cases = {
        {{'F', 'P', 'M'}, "read of 4 bytes at 0x0 past end of data"},
        {wrong_magic, "not FPM1"},
        {{'F', 'P', 'M', '1', 9, 0}, "read of 4 bytes at 0x4 past end of data"},
        {longer, fmt::format("size field {} != {}", good.size(), good.size() + 1)},
        {only_size.bytes, "read of 4 bytes at 0x8 past end of data"},
    };
    for (const Case& c : cases) {
        auto r = fpm::Fpm::parse(c.bytes);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), c.text);
    }
}

TEST(Fpm, ShortReadNamesTheExactField) {
    Bytes file = w::write(one_draw(plain_draw({0, 1, 2})));
    // Point the draw's geometry record at the last 30 bytes: the read stops at
    // the first field that does not fit.
    auto f = *fpm::Fpm::parse(file);
    // The geometry offset is the word at +32 of the draw record; it is overwritten low byte first.
    const std::size_t record = f.groups[0].children[0].draws[0].offset;
    const auto geom_at = static_cast<std::uint32_t>(file.size() - 30);
    for (int k = 0; k < 4; ++k) file[record + 32 + k] = static_cast<std::uint8_t>(geom_at >> (8 * k));
    auto r = fpm::Fpm::parse(file);
    ASSERT_FALSE(r);
    // With 30 bytes left, the first 24 bytes of the record fit, and only 6 of the 24 tail bytes
    // remain, so the error must name the tail.
    EXPECT_EQ(r.error(), Error::truncated(geom_at + 24, 24));

    // With 13 bytes left, the three leading words take 12, and the first 16-bit field at +12 finds
    // a single byte.
    auto at = fpm::Fpm::geom(file, file.size() - 13);
    EXPECT_EQ(at.error(), Error::truncated(file.size() - 13 + 12, 2));
}

TEST(Fpm, StripToTriangles) {
    struct Case {
        std::vector<std::uint16_t> strip;
        std::vector<std::array<std::uint16_t, 3>> tris;
    };
    // Besides parity, these cover strips too short for one triangle, which must not wrap the loop
    // bound, and a strip that is degenerate throughout.
    const std::vector<Case> cases = {
        {{0, 1, 2, 2, 3, 4}, {{0, 1, 2}, {2, 4, 3}}},  // parity follows the strip position
        {{0, 1, 2, 3}, {{0, 1, 2}, {1, 3, 2}}},
        {{0, 1}, {}},
        {{}, {}},
        {{5, 5, 5, 5}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(fpm::strip_to_tris(c.strip), c.tris);
}

// The morph base of 1 makes a run at byte position 48 start at vertex 1 instead of 0. The 30 comes
// back as `first_channel`.
w::Draw morph_draw(std::vector<w::MorphSlot> slots, std::uint16_t vertices = 4) {
    w::Draw d = plain_draw({0, 1, 2}, vertices);
    d.morph_base = 1;
    d.morphs = w::MorphBlock{30, std::move(slots)};
    return d;
}

TEST(Fpm, MorphRunsAccumulatePerVertex) {
    w::MorphSlot slot;
    // Vertices 1 and 2 in one run, vertex 2 again in a run of one whose stride
    // echo is garbage (ignored for single-vertex runs).
    slot.runs.push_back({w::run_header(1, 1, 20, 2), {{1, 2, 3}, {0.5f, 0, 0}}});
    // The OR spoils only the stride bits. With a count of 1 the header stays below 0x08000000, so
    // they are not compared.
    slot.runs.push_back({w::run_header(2, 1, 20, 1) | (7u << 20), {{0.25f, 1, 0}}});
    // These two slots look alike but must decode differently: start 0 with a size of 40 gives no
    // map, while a real start with no bytes gives an empty map.
    w::MorphSlot empty_with_size{true, {}, 40};
    w::MorphSlot no_bytes;
    const Bytes file = w::write(one_draw(morph_draw({slot, empty_with_size, no_bytes})));
    auto f = *fpm::Fpm::parse(file);
    auto m = f.morphs(f.groups[0].children[0].draws[0]);
    ASSERT_TRUE(m) << m.error().text();
    ASSERT_TRUE(*m);
    EXPECT_EQ((*m)->first_channel, 30);
    ASSERT_EQ((*m)->slots.size(), 3u);
    // Vertex 2 sums 0.5 + 0.25 in x and 0 + 1 in y. All values are exact in binary, so comparing
    // with `==` works.
    const fpm::MorphMap want{{1, {1, 2, 3}}, {2, {0.75, 1, 0}}};
    EXPECT_EQ((*m)->slots[0], want);
    EXPECT_EQ((*m)->slots[1], std::nullopt);
    EXPECT_EQ((*m)->slots[2], fpm::MorphMap{});
}

TEST(Fpm, MorphFaults) {
    // Returns "ok" when decoding succeeds, so a fault that goes unnoticed shows up as a text
    // mismatch.
    const auto fails = [](w::MorphSlot slot, std::uint16_t vertices = 4) {
        const Bytes file = w::write(one_draw(morph_draw({slot}, vertices)));
        auto f = *fpm::Fpm::parse(file);
        auto m = f.morphs(f.groups[0].children[0].draws[0]);
        return m ? std::string("ok") : m.error().text();
    };
    // Two vertices with a stride echo of 24 instead of 20.
    const std::uint32_t bad_echo = (w::run_header(1, 1, 20, 2) & ~(0x3Fu << 20)) | (24u << 20);
    EXPECT_EQ(fails({false, {{bad_echo, {{0, 0, 0}, {0, 0, 0}}}}, {}}),
              fmt::format("morph run 0x{:08x} not aligned to stride 20", bad_echo));
    // Position 50 is 2 bytes past the first vertex, no multiple of 20. Position 20 in the next
    // case lies below 48, where the subtraction would wrap.
    EXPECT_EQ(fails({false, {{(1u << 26) | 50, {{0, 0, 0}}}}, {}}), "morph run 0x04000032 not aligned to stride 20");
    EXPECT_EQ(fails({false, {{(1u << 26) | 20, {{0, 0, 0}}}}, {}}), "morph run 0x04000014 not aligned to stride 20");
    // The run covers vertices 3 and 4 of a draw with four, so its first delta is valid and the
    // second is not.
    EXPECT_EQ(fails({false, {{w::run_header(3, 1, 20, 2), {{0, 0, 0}, {0, 0, 0}}}}, {}}), "morph vertex 4 >= 4");
    // One run needs 4 + 12 = 16 bytes, but the slot claims 12.
    EXPECT_EQ(fails({false, {{w::run_header(1, 1, 20, 1), {{0, 0, 0}}}}, 12u}), "morph slot 0 overruns by 4 bytes");
}

TEST(Fpm, PaletteBounds) {
    w::Draw d = plain_draw({0, 1, 2});
    d.palette = std::vector<std::uint8_t>{1, 2, 3};
    Bytes file = w::write(one_draw(d));
    auto f = *fpm::Fpm::parse(file);
    // A copy, so its offsets and counts can be bent without touching the parsed model.
    fpm::Draw draw = f.groups[0].children[0].draws[0];
    draw.palette_offset = static_cast<std::uint32_t>(file.size());
    EXPECT_EQ(f.palette(draw).error(), Error::truncated(file.size(), 1));
    draw.palette_offset = static_cast<std::uint32_t>(file.size() - 1);
    // The last byte of the file now acts as a count of 5 with nothing behind it, so the count
    // itself reads but its entries do not.
    file.back() = 5;
    f.data = file;
    EXPECT_EQ(f.palette(draw).error(), Error::truncated(file.size(), 5));

    draw.geom.vertex_count = 1000;
    EXPECT_EQ(f.vertex_bytes(draw).error().kind, Error::Kind::Truncated);
    // Two bytes per index, hence the 120000 wanted.
    draw.geom.index_count = 60000;
    EXPECT_EQ(f.indices(draw).error().want, 120000u);
}

// Stores low byte first, matching the reader. There is no bounds test, so `at` must lie at least 4
// bytes before the end.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

std::uint32_t get32(const Bytes& b, std::size_t at) { return zvk_formats::util::le32(b.data() + at); }

// Takes the limit from `Budget::for_size`, as the reader does, so the tests keep working if the
// limit changes.
std::string budget_error(std::string_view what, const Bytes& file) {
    return fmt::format("{} expand past {} bytes", what, zvk_formats::util::Budget::for_size(file.size()).limit);
}

TEST(Fpm, SharedTextureNamesAreDecodedOnceAndStayWithinTheBudget) {
    // Every entry points at entry 0's name, as a writer that pools its names
    // might do.
    const auto shared = [](std::size_t entries, std::size_t length) {
        w::Model m;
        m.textures.resize(entries);
        m.textures[0].name = std::string(length, 'n');
        Bytes file = w::write(m);
        // The writer puts the header at 16, and the reader takes the texture table offset from 108
        // bytes into it. The first word of each 12-byte entry is the name offset, which the loop
        // copies from entry 0.
        const std::uint32_t table = get32(file, 16 + 108);
        for (std::size_t i = 1; i < entries; ++i) put32(file, table + 12 * i, get32(file, table));
        return file;
    };
    // Modest sharing must still parse, and each entry must get the full name.
    const Bytes pooled = shared(3, 5);
    auto f = fpm::Fpm::parse(pooled);
    ASSERT_TRUE(f) << f.error().text();
    ASSERT_EQ(f->textures.size(), 3u);
    for (const auto& t : f->textures) EXPECT_EQ(t.name, "nnnnn");

    // 40,000 copies of a 60,000-byte name would be 2.4 GB.
    const Bytes hostile = shared(40000, 60000);
    auto r = fpm::Fpm::parse(hostile);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), budget_error("texture names", hostile));
}

TEST(Fpm, SharedTablesAndMorphSlotsStayWithinTheBudget) {
    // 200 groups share one table of 200 children, which all share one table of
    // 200 draws: eight million draws from 42 KB.
    w::Model m;
    m.groups.resize(200);
    m.groups[0].children.resize(200);
    m.groups[0].children[0].draws.resize(200);
    Bytes tables = w::write(m);
    {
        // Parsed once just to learn where the records lie. The patches change `tables` in place
        // without resizing it, and the loops run over the already decoded groups and children.
        const auto f = *fpm::Fpm::parse(tables);
        const fpm::Child& first = f.groups[0].children[0];
        for (const fpm::Group& g : f.groups) {
            // In a group the count is at +32 and the table offset at +36. Child 0 is the first
            // record of its table, so its offset is the table's.
            put32(tables, g.offset + 32, 200);
            put32(tables, g.offset + 36, first.offset);
        }
        for (const fpm::Child& c : f.groups[0].children) {
            put32(tables, c.offset + 32, 200);
            put32(tables, c.offset + 40, first.draws[0].offset);
        }
    }
    auto r = fpm::Fpm::parse(tables);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), budget_error("model tables", tables));

    // 10,000 slots share one slot of 6,300 vertices: 63 million deltas.
    w::MorphSlot slot;
    // 63 is the largest count the 6-bit field holds, so 100 runs are needed for 6,300 vertices.
    // Each run costs 4 + 12 * 63 = 760 bytes, a slot 76,000.
    for (std::uint32_t run = 0; run < 100; ++run) {
        slot.runs.push_back({w::run_header(63 * run, 0, 20, 63), std::vector<std::array<float, 3>>(63, {1, 0, 0})});
    }
    std::vector<w::MorphSlot> slots(10000, w::MorphSlot{true, {}, {}});
    slots[0] = slot;
    w::Draw d = plain_draw({0, 1, 2});
    // Only three vertices are encoded, but the morph check looks at the declared count alone and
    // would otherwise stop at vertex 3 before the budget runs out.
    d.vertex_count = 6300;
    d.morphs = w::MorphBlock{0, slots};
    Bytes morphs = w::write(one_draw(d));
    auto f = *fpm::Fpm::parse(morphs);
    const fpm::Draw& draw = f.groups[0].children[0].draws[0];
    const std::uint32_t table = get32(morphs, draw.morph_offset + 4);
    for (std::size_t s = 1; s < slots.size(); ++s) {
        // Start and size are both copied from slot 0. `f` was parsed before this, yet sees the
        // change, since morph tables are read from the buffer on demand.
        put32(morphs, table + 8 * s, get32(morphs, table));
        put32(morphs, table + 8 * s + 4, get32(morphs, table + 4));
    }
    auto one_slot = f.morphs(draw);
    ASSERT_FALSE(one_slot);
    EXPECT_EQ(one_slot.error().text(), budget_error("morph slots", morphs));
}

}  // namespace
