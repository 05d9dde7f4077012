/*
 * Checks font parsing, the glyph, advance and kerning lookups, and atlas decoding against fonts
 * built in memory. A test takes a writer::File from `small` or from the writer's own faces, edits
 * its fields, turns it into bytes with writer::write and hands those to Ffn::parse. It then reads
 * the font, or compares the error text that `error_of` returns. Faults tied to exact byte
 * positions are made by patching or cutting the written bytes through a ByteBuffer. Several tests
 * run in both record forms, 12 bytes narrow and 16 bytes wide.
 */
#include "zvk_formats/ffn.hpp"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/alloc_counter.hpp"
#include "testing/byte_buffer.hpp"
#include "testing/ffn_writer.hpp"

namespace {

using zvk_formats::ffn::Ffn;
namespace writer = zvk_testing::ffn;

writer::Glyph glyph(std::uint16_t code, std::vector<writer::Kern> kerns = {}) {
    writer::Glyph g;
    g.code = code;
    g.width = 3;
    g.height = 5;
    g.advance = 4;
    g.kerns = std::move(kerns);
    return g;
}

// The runs hold 2, 0 and 3 entries, so an empty run stands between two filled ones. C repeats the
// neighbour 'A' with 3 and then 7 to show which entry a lookup takes. Keep the codes ascending, or
// the file is refused.
writer::File small(bool wide = false) {
    writer::File f;
    f.wide = wide;
    f.texture = writer::face_texture();
    f.glyphs = {glyph('A', {{'V', -2, {}}, {'T', 1, {}}}), glyph('B'), glyph('C', {{'A', 3, {}}, {'A', 7, {}}, {'B', -1, {}}})};
    return f;
}

// Success is returned as text too, so a table can list accepted files beside refused ones.
std::string error_of(const writer::File& f) {
    auto font = Ffn::parse(writer::write(f));
    return font ? std::string("parsed") : font.error().text();
}

}  // namespace

// Each texel of a glyph of the large face is the small face's texel under it.
TEST(FfnParse, LargeFaceIsTheFaceScaled) {
    auto small_font = Ffn::parse(writer::write(writer::face()));
    ASSERT_TRUE(small_font) << small_font.error().text();
    auto small_atlas = small_font->atlas();
    ASSERT_TRUE(small_atlas);
    for (int scale : {1, 3, 4}) {
        for (bool wide : {false, true}) {
            SCOPED_TRACE(fmt::format("scale {} wide {}", scale, wide));
            auto font = Ffn::parse(writer::write(writer::large_face(scale, wide)));
            ASSERT_TRUE(font) << font.error().text();
            auto atlas = font->atlas();
            ASSERT_TRUE(atlas);
            EXPECT_EQ(font->line_height(), 6 * scale);
            EXPECT_EQ(font->advance('7'), 4 * scale);
            EXPECT_EQ(font->kern('V', 'A'), -scale);
            // A pair is a code of the large face and the small face's code for the same shape: 'r'
            // is compared with 'R'.
            for (const auto& [code, shape] : {std::pair{'R', 'R'}, {'r', 'R'}, {'s', 'S'}, {'7', '7'}, {'x', 'X'}}) {
                const auto* big = font->glyph(static_cast<std::uint8_t>(code));
                const auto* model = small_font->glyph(static_cast<std::uint8_t>(shape));
                ASSERT_TRUE(big && model) << code;
                ASSERT_EQ(big->width, 3 * scale);
                ASSERT_EQ(big->height, 5 * scale);
                int lit = 0;
                for (int y = 0; y < big->height; ++y)
                    for (int x = 0; x < big->width; ++x) {
                        // Row times texture width plus column gives the texel; times 4 plus 3
                        // gives its alpha byte in RGBA. The two atlases have their own widths, so
                        // the two indices are worked out separately.
                        const std::size_t b = (static_cast<std::size_t>(big->y + y) * font->texture_width + big->x + x) * 4 + 3;
                        // Integer division maps a block of scale x scale texels to one: at scale
                        // 3, columns 0 to 2 give 0, 3 to 5 give 1 and 6 to 8 give 2.
                        const std::size_t m =
                            (static_cast<std::size_t>(model->y + y / scale) * small_font->texture_width + model->x + x / scale) * 4 + 3;
                        ASSERT_EQ((*atlas)[b], (*small_atlas)[m]) << code << " at " << x << "," << y;
                        lit += (*atlas)[b] != 0;
                    }
                // Two blank glyphs would also compare equal, so at least one texel must be lit.
                EXPECT_GT(lit, 0) << code;
            }
        }
    }
}

TEST(FfnParse, ReadsTheFaceInBothForms) {
    for (bool wide : {false, true}) {
        const writer::File file = writer::face(wide);
        auto font = Ffn::parse(writer::write(file));
        ASSERT_TRUE(font) << font.error().text();
        EXPECT_EQ(font->glyphs.size(), file.glyphs.size());
        EXPECT_EQ(font->texture_width, 64);
        EXPECT_EQ(font->texture_height, 32);
        EXPECT_EQ(font->line_height(), 6);
        EXPECT_EQ(font->advance('7'), 4);
        // The face has no 'x', and a missing glyph has advance 0.
        EXPECT_EQ(font->advance('x'), 0);
        EXPECT_EQ(font->kern('V', 'A'), -1);
        // The two orders are separate entries: ('V', 'A') is found in the run of 'A', ('A', 'V')
        // in the run of 'V'.
        EXPECT_EQ(font->kern('A', 'V'), -1);
        EXPECT_EQ(font->kern('A', 'A'), 0);
        // The last of the 32 bytes is compared, so a copy that stopped early would show.
        EXPECT_EQ(font->descriptor[31], 31);
        EXPECT_EQ(font->blocks.size(), 2u);
    }
}

// In the narrow form a run starts at the sum of the counts before it. With counts 2, 0 and 3 the
// starts are 0, 2 and 2, and the table has 5 entries. B's empty run shares its start with C.
TEST(FfnParse, NarrowKerningStartsAreTheRunningSum) {
    auto font = Ffn::parse(writer::write(small()));
    ASSERT_TRUE(font) << font.error().text();
    ASSERT_EQ(font->glyphs.size(), 3u);
    EXPECT_EQ(font->glyphs[0].kern_start, 0u);
    EXPECT_EQ(font->glyphs[1].kern_start, 2u);
    EXPECT_EQ(font->glyphs[2].kern_start, 2u);
    EXPECT_EQ(font->kerns.size(), 5u);
    EXPECT_EQ(font->kern('T', 'A'), 1);
    EXPECT_EQ(font->kern('A', 'C'), 3);  // the first of two entries
    // Three ways to get 0: a run without that neighbour, a glyph with an empty run, and a code
    // without a glyph.
    EXPECT_EQ(font->kern('Q', 'C'), 0);
    EXPECT_EQ(font->kern('A', 'B'), 0);
    EXPECT_EQ(font->kern('A', 'Z'), 0);
}

TEST(FfnParse, AdvancesAreSignedInTheirRecordForm) {
    for (bool wide : {false, true}) {
        writer::File f = small(wide);
        // Both values mean -1 in their own form: 0xFF as a signed low byte, -1 as a signed 16-bit
        // value.
        f.glyphs[1].advance = wide ? static_cast<std::int16_t>(-1) : static_cast<std::int16_t>(0xFF);
        // 300 is 0x12C; its low byte 0x2C is 44, which is what a narrow font reports.
        f.glyphs[2].advance = 300;
        auto font = Ffn::parse(writer::write(f));
        ASSERT_TRUE(font) << font.error().text();
        EXPECT_EQ(font->advance('B'), -1);
        EXPECT_EQ(font->advance('C'), wide ? 300 : 44);  // narrow keeps the low byte
    }
}

TEST(FfnParse, WideEmptyRunMayStoreAnyStart) {
    writer::File f = small(true);
    // 77 lies beyond the table's five entries, but B has no entries to look up there. A run with
    // entries must start at the running sum, as the "wide start" case below shows.
    f.glyphs[1].kern_start = 77;
    EXPECT_EQ(error_of(f), "parsed");
}

TEST(FfnParse, CheckErrors) {
    // An empty `error` stands for the size message, which cannot be a constant because its numbers
    // depend on the length of the written file.
    struct Case {
        const char* name;
        void (*edit)(writer::File&);
        std::string error;
    };
    // Some cases sit right at a limit. Two glyphs coded 'A' fail because equal codes are not
    // ascending. Code 0x143 has 'C' as its low byte and is still refused a run. A 3x5 glyph at x =
    // 62 ends at 65, outside the 64 wide texture, while at (61, 27) it ends at exactly 64 and 32
    // and is accepted. The "descriptor" case has no kerning table and one spare byte before the
    // descriptor, which is allowed.
    const Case cases[] = {
        {"size", [](writer::File& f) { f.size_field = static_cast<std::uint32_t>(writer::write(f).size()) - 1; },
         ""},
        {"byte 8", [](writer::File& f) { f.wide = true, f.glyphs[1].byte8 = 9; }, "glyph 0x42: byte 8 is 9, expected 0"},
        {"order", [](writer::File& f) { f.glyphs[1].code = 'A'; }, "glyph codes not ascending"},
        {"wide start", [](writer::File& f) { f.wide = true, f.glyphs[0].kern_start = 1; },
         "glyph 0x41: kerning run at 1, expected 0"},
        {"owner", [](writer::File& f) { f.glyphs[0].kerns[1].owner = 'B'; }, "glyph 0x41: kerning run names another glyph"},
        {"high code owns", [](writer::File& f) { f.glyphs[2].code = 0x143; }, "glyph 0x143: kerning run names another glyph"},
        {"count sum", [](writer::File& f) { f.kern_count = 4; }, "glyph kerning counts sum to 5, table has 4"},
        {"descriptor", [](writer::File& f) { f.kerning = false, f.glyphs = {glyph('A'), glyph('B')}, f.gap = {1}; },
         "parsed"},
        {"type", [](writer::File& f) { f.texture[0].kind = 0x78; }, "texture type 0x78"},
        {"outside", [](writer::File& f) { f.glyphs[2].x = 62; }, "1 glyph rects outside the 64x32 texture"},
        {"edge", [](writer::File& f) { f.glyphs[2].x = 61, f.glyphs[2].y = 27; }, "parsed"},
    };
    for (const Case& c : cases) {
        writer::File f = small();
        c.edit(f);
        // The "size" edit stored the real length less one, so adding one gives back the length the
        // parser saw.
        const std::string want = c.error.empty()
                                     ? fmt::format("size field {} != {}", *f.size_field, *f.size_field + 1)
                                     : c.error;
        EXPECT_EQ(error_of(f), want) << c.name;
    }
}

TEST(FfnParse, LayoutErrorsAndShortReads) {
    const std::vector<std::uint8_t> good = writer::write(small());
    auto font = Ffn::parse(good);
    ASSERT_TRUE(font);
    // Works on a copy of `good`, so one patch does not carry over into the next.
    const auto patched = [&](std::size_t at, std::uint32_t v) {
        zvk_testing::ByteBuffer b{good};
        b.put32(at, v);
        auto f = Ffn::parse(b.bytes);
        return f ? std::string("parsed") : f.error().text();
    };
    EXPECT_EQ(Ffn::parse(std::vector<std::uint8_t>{'F', 'n'}).error().text(), "read of 4 bytes at 0x0 past end of data");
    EXPECT_EQ(patched(0, 0x12345678), "not FntF");
    // No glyphs in a file cut inside the header: the descriptor is what does not fit.
    zvk_testing::ByteBuffer header{std::vector<std::uint8_t>(good.begin(), good.begin() + 100)};
    // The layout itself agrees: no glyphs and no kerning table, so the tables end at 128, the
    // descriptor is at 128 and the texture at 160. That leaves the missing bytes as the one fault.
    header.put32(4, 100);
    header.put16(10, 0);
    header.put32(24, 0);
    header.put32(48, 128);
    header.put32(28, 160);
    EXPECT_EQ(Ffn::parse(header.bytes).error().text(), "read of 32 bytes at 0x80 past end of data");
    // Three narrow records after the header end at 128 + 3 * 12 = 164, which is 0xa4.
    EXPECT_EQ(patched(24, 0xA0), "kerning at 0xa0, glyphs end at 0xa4");
    const std::uint32_t descriptor = font->descriptor_offset;
    // The kerning table is a 4-byte count and five 4-byte entries, so it ends at 0xa4 + 24 = 0xbc.
    // The texture is placed one byte too early for the 32-byte descriptor to fit before it.
    EXPECT_EQ(patched(28, descriptor + 31),
              fmt::format("tables end 0xbc, descriptor {:#x}, texture {:#x}", descriptor, descriptor + 31));
    EXPECT_EQ(patched(48, 0xB4), fmt::format("tables end 0xbc, descriptor 0xb4, texture {:#x}", font->texture_offset));
    // A descriptor past the file, with the texture after it.
    zvk_testing::ByteBuffer far{good};
    far.put32(48, 0x100000);
    far.put32(28, 0x100020);
    // The read that fails is the gap from the tables' end to the descriptor: 0x100000 - 0xbc =
    // 1048388 bytes.
    EXPECT_EQ(Ffn::parse(far.bytes).error().text(), "read of 1048388 bytes at 0xbc past end of data");
    // Cut inside the glyph records: the first field that does not fit.
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + 128 + 12 + 5);
    zvk_testing::ByteBuffer b{cut};
    b.put32(4, static_cast<std::uint32_t>(cut.size()));
    // The second record starts at 140 and the data ends at 145. Its 2-byte field at 144 (0x90) has
    // one byte left.
    EXPECT_EQ(Ffn::parse(b.bytes).error().text(), "read of 2 bytes at 0x90 past end of data");
    // An earlier glyph's fault comes before the cut of a later one.
    writer::File wide = small();
    wide.wide = true;
    wide.glyphs[0].byte8 = 3;
    const std::vector<std::uint8_t> whole = writer::write(wide);
    zvk_testing::ByteBuffer wide_cut{std::vector<std::uint8_t>(whole.begin(), whole.begin() + 128 + 16 + 5)};
    wide_cut.put32(4, static_cast<std::uint32_t>(wide_cut.bytes.size()));
    EXPECT_EQ(Ffn::parse(wide_cut.bytes).error().text(), "glyph 0x41: byte 8 is 3, expected 0");
}

TEST(FfnParse, HugeKerningCountIsAShortReadWithoutAllocating) {
    writer::File f = small();
    f.glyphs = {glyph('A')};
    f.texture = {};
    std::vector<std::uint8_t> bytes = writer::write(f);
    bytes.resize(200, 0);
    zvk_testing::ByteBuffer b{bytes};
    b.put32(4, 200);
    // The kerning count follows the single 12-byte record. At 4 bytes an entry it claims almost 4
    // GiB in a file of 200 bytes.
    b.put32(128 + 12, 0x3FFFFFFF);
    zvk_testing::start_counting();
    auto font = Ffn::parse(b.bytes);
    const auto count = zvk_testing::stop_counting();
    ASSERT_FALSE(font);
    EXPECT_EQ(font.error().kind, zvk_formats::util::Error::Kind::Truncated);
    // Entries start at 144, so 14 of them fit and the next would begin at 200. The error names
    // that entry, not the start of the table.
    EXPECT_EQ(font.error().at, 200u);
    EXPECT_LT(count.bytes, std::size_t{1} << 16);
}

TEST(FfnAtlas, PalettesOfEveryKind) {
    writer::File f = small();
    // Two pixels: index 0 and 1.
    const std::vector<std::uint8_t> indices(64 * 32, 1);
    f.texture = {zvk_testing::fsh_pixels(0x7B, 64, 32, {indices})};
    // The font parses without a palette; the lack of one is reported when the atlas is decoded.
    EXPECT_EQ(Ffn::parse(writer::write(f))->atlas().error().text(), "indexed texture without palette");

    // Index v shows the 16-bit entry whose three channels are all v; odd v have alpha.
    std::vector<std::uint8_t> ramp(64 * 32, 0);
    std::vector<std::uint16_t> entries;
    for (std::uint16_t v = 0; v < 32; ++v) {
        ramp[v] = static_cast<std::uint8_t>(v);
        entries.push_back(static_cast<std::uint16_t>((v % 2 ? 0x8000 : 0) | v << 10 | v << 5 | v));
    }
    f.texture = {zvk_testing::fsh_pixels(0x7B, 64, 32, {ramp}), writer::palette16(entries)};
    auto font = Ffn::parse(writer::write(f));
    ASSERT_TRUE(font);
    auto rgba = font->atlas();
    ASSERT_TRUE(rgba) << rgba.error().text();
    ASSERT_EQ(rgba->size(), 64u * 32 * 4);
    for (unsigned v = 0; v < 32; ++v) {
        // Five bits are widened by v * 255 / 31, rounded down: 0 gives 0, 16 gives 131, 31 gives
        // 255.
        const std::uint8_t want = static_cast<std::uint8_t>(v * 255 / 31);
        EXPECT_EQ((std::vector<std::uint8_t>(rgba->begin() + 4 * v, rgba->begin() + 4 * v + 4)),
                  (std::vector<std::uint8_t>{want, want, want, static_cast<std::uint8_t>(v % 2 ? 255 : 0)}))
            << v;
    }
    // Channels come from their own bits.
    f.texture = {zvk_testing::fsh_pixels(0x7B, 64, 32, {indices}),
                 writer::palette16({0, 0x8000 | (31 << 10) | (16 << 5) | 1})};
    rgba = Ffn::parse(writer::write(f))->atlas();
    // The pixel has index 1, so it shows the second entry: red 31 from bit 10 up, green 16 from
    // bit 5, blue 1 from bit 0, and alpha from bit 15.
    EXPECT_EQ((std::vector<std::uint8_t>(rgba->begin(), rgba->begin() + 4)), (std::vector<std::uint8_t>{255, 131, 8, 255}));

    // A later palette replaces an earlier one.
    f.texture.push_back(zvk_testing::fsh_palette24({{1, 2, 3, 255}, {4, 5, 6, 255}}));
    rgba = Ffn::parse(writer::write(f))->atlas();
    EXPECT_EQ((std::vector<std::uint8_t>(rgba->begin(), rgba->begin() + 4)), (std::vector<std::uint8_t>{4, 5, 6, 255}));

    // A 16-bit palette cut by the file's end.
    zvk_testing::FshBlock p16 = writer::palette16({1, 2});
    // The block claims 200 entries and holds two. Parsing still succeeds, and `atlas` fails when
    // it reads the entries.
    p16.width = 200;
    f.texture = {zvk_testing::fsh_pixels(0x7B, 64, 32, {indices}), p16};
    auto cut = Ffn::parse(writer::write(f));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->atlas().error().kind, zvk_formats::util::Error::Kind::Truncated);

    f.texture = {zvk_testing::fsh_pixels(0x7D, 64, 32, {std::vector<std::uint8_t>(64 * 32 * 4, 7)})};
    rgba = Ffn::parse(writer::write(f))->atlas();
    ASSERT_TRUE(rgba);
    // This kind stores its own alpha, so 7 comes through unchanged and no palette is needed.
    EXPECT_EQ((*rgba)[3], 7);
}
