/*
 * Checks how a script's layer data becomes a tree of Layer records and how bad data is reported.
 * Each test assembles a script in memory, and the read helper parses its bytes and asks for the
 * layers. The cases run from a well-formed tree through empty lists, odd endings and malformed
 * input to a very deep chain. Expected offsets count from the start of the data section, where the
 * layer data begins.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/vso_assembler.hpp"
#include "zvk_formats/vso.hpp"

namespace {

using zvk_formats::vso::Layer;
using zvk_formats::vso::LayerList;
using zvk_formats::vso::Vso;
using zvk_testing::vso::Assembler;
using Words = std::vector<std::uint32_t>;

// The parsed Vso is gone once this returns. The list stays usable because Layer holds its strings
// and words by value.
zvk_formats::util::Result<LayerList> read(const Assembler& a) {
    auto v = Vso::parse(a.bytes());
    EXPECT_TRUE(v) << v.error().text();
    return v->layers();
}

// A read that succeeds gives "no error", so a case that should have failed shows up as a text
// mismatch.
std::string error_of(const Assembler& a) {
    auto list = read(a);
    return list ? std::string("no error") : list.error().text();
}

TEST(VsoLayers, ObjectsChunksAndChildrenInFileOrder) {
    Assembler a;
    // COL and BMNP appear twice to cover both of their lengths: COL has 5 words when its first is
    // 4 and otherwise 2, BMNP has 2 when its first is below 2 and otherwise 1. UDTA has its first
    // word plus 2, here 4, and ASPD keeps its end tag among its words.
    a.layer_data()
        .object("SPRT", Words(10, 9), 7, 0x30)
        .chunk("COL ", Words{4, 1, 2, 3, 4})
        .chunk("COL ", Words{2, 5})
        .chunk("POS ", Words{1, 2, 3})
        .object("TEXT", Words{1, 2, 3, 4}, 8, 0)
        .chunk("TEXt", Words{12})
        .close()
        .chunk("BMNP", Words{0, 6})
        .chunk("BMNP", Words{3})
        .chunk("UDTA", Words{2, 0xAB, 10, 11})
        .chunk("ASPD", Words{0x01020000, zvk_testing::vso::tag_word("ASPd")})
        .close()
        .object("NULL", {}, 9, 0)
        .close()
        .word(0);
    auto list = read(a);
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_FALSE(list->note);
    ASSERT_EQ(list->objects.size(), 2u);
    const Layer& sprite = list->objects[0];
    EXPECT_TRUE(sprite.is_object());
    EXPECT_EQ(sprite.kind, "SPRT");
    EXPECT_EQ(sprite.fields, Words(10, 9));
    EXPECT_EQ(sprite.identifier, 7u);
    EXPECT_EQ(sprite.flags, 0x30u);
    ASSERT_EQ(sprite.items.size(), 8u);
    // Entry 3 is a blank that keeps the indexes in step with sprite.items, where the TEXT child
    // sits between the chunks.
    const std::vector<std::pair<std::string, Words>> chunks = {
        {"COL", {4, 1, 2, 3, 4}}, {"COL", {2, 5}}, {"POS", {1, 2, 3}}, {"", {}},
        {"BMNP", {0, 6}},         {"BMNP", {3}},   {"UDTA", {2, 0xAB, 10, 11}},
        {"ASPD", {0x01020000, zvk_testing::vso::tag_word("ASPd")}},
    };
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        if (k == 3) continue;
        EXPECT_FALSE(sprite.items[k].is_object()) << k;
        EXPECT_EQ(sprite.items[k].name, chunks[k].first) << k;
        EXPECT_EQ(sprite.items[k].words, chunks[k].second) << k;
    }
    const Layer& text = sprite.items[3];
    EXPECT_EQ(text.kind, "TEXT");
    ASSERT_EQ(text.items.size(), 1u);
    EXPECT_EQ(text.items[0].name, "TEXt");
    EXPECT_EQ(text.end, 144u);  // 13 + 6 + 3 + 4 words before it, 7 + 2 + 1 of its own
    EXPECT_EQ(list->objects[1].kind, "NULL");
    EXPECT_TRUE(list->objects[1].items.empty());
    // NULL has no fields, so it takes four words: tag, identifier, flags and closing word.
    EXPECT_EQ(list->objects[1].end, list->objects[0].end + 16);
}

TEST(VsoLayers, EmptyLists) {
    // Without a _LayerData symbol the data is not looked at, and the result is an empty list
    // rather than an error.
    Assembler none;
    none.section(zvk_testing::vso::Section::Data).word(0);
    auto a = read(none);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->objects.empty());
    EXPECT_FALSE(a->note);

    Assembler zero;
    zero.layer_data().word(0);
    auto b = read(zero);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->objects.empty());
    EXPECT_FALSE(b->note);
}

// How the old loader would have treated the list's end travels as a note
// with the objects read so far.
TEST(VsoLayers, EndingsOutsideTheRuleAreNoted) {
    Assembler stray;
    // Both objects are closed properly; the extra 1 stands where the next object or the final 0
    // belongs.
    stray.layer_data().object("NULL", {}, 1, 0).close().object("NULL", {}, 2, 0).close().word(1).word(0);
    auto a = read(stray);
    ASSERT_TRUE(a) << a.error().text();
    EXPECT_EQ(a->objects.size(), 2u);
    EXPECT_EQ(a->note, "stray 1 after the last object; the loader stops with an error here");

    Assembler final_zero;
    // MODL already holds an item, so the 0 closes it and ends the list as well. The word after it
    // is no object kind and would give an error if it were read.
    final_zero.layer_data()
        .object("NULL", {}, 1, 0)
        .close()
        .object("MODL", Words{1, 2}, 2, 0)
        .chunk("HEAD", Words{5})
        .word(0)
        .word(0x12345678);
    auto b = read(final_zero);
    ASSERT_TRUE(b) << b.error().text();
    ASSERT_EQ(b->objects.size(), 2u);
    EXPECT_EQ(b->objects[1].items.size(), 1u);
    EXPECT_EQ(b->note, "last object closed by the final 0; the loader reads on past it");
}

TEST(VsoLayers, MalformedDataGivesItsError) {
    struct Case {
        const char* what;
        void (*make)(Assembler&);
        std::string expect;
    };
    // An unclosed NULL is 12 bytes, so the next item starts at 0xc and its first word at 0x10. A 0
    // cannot close an object that has no items yet, and running out of data is reported as tag 0.
    // The UDTA count is 0xFFFFFFFF + 2 = 4294967297 words, or 17179869188 bytes, which would wrap
    // in 32 bits. CMRA needs 14 fields, but the data stops after six words, at 0x18.
    const Case cases[] = {
        {"NULL closed by 0", [](Assembler& a) { a.object("NULL", {}, 1, 0).word(0).word(0); },
         "unknown layer tag 0x00000000 at data+0xc"},
        {"unknown chunk tag", [](Assembler& a) { a.object("NULL", {}, 1, 0).tag("ABCD").word(1); },
         fmt::format("unknown layer tag {:#010x} at data+0xc", zvk_testing::vso::tag_word("ABCD"))},
        {"data ends at an item", [](Assembler& a) { a.object("NULL", {}, 1, 0).chunk("HEAD", Words{1}); },
         "unknown layer tag 0x00000000 at data+0x14"},
        {"chunk at the top", [](Assembler& a) { a.chunk("HEAD", Words{1}).word(1).word(0); },
         fmt::format("layer record {:#010x} at data+0x0 is not an object", zvk_testing::vso::tag_word("HEAD"))},
        {"ASPD unended", [](Assembler& a) { a.object("ASPT", Words(11, 0), 1, 0).chunk("ASPD", Words{1, 2, 3}); },
         "ASPD without its end tag"},
        {"UDTA of all-ones length",
         [](Assembler& a) { a.object("NULL", {}, 1, 0).chunk("UDTA", Words{0xFFFFFFFF, 1, 2}).word(1).word(0); },
         "read of 17179869188 bytes at 0x10 past end of data"},
        {"fields cut off", [](Assembler& a) { a.object("CMRA", Words(3, 0), 1, 0); }, "read of 4 bytes at 0x18 past end of data"},
        {"COL without words", [](Assembler& a) { a.object("NULL", {}, 1, 0).tag("COL "); },
         "read of 4 bytes at 0x10 past end of data"},
    };
    for (const Case& c : cases) {
        Assembler a;
        a.layer_data();
        c.make(a);
        EXPECT_EQ(error_of(a), c.expect) << c.what;
    }
}

// Nesting is limited only by the data: a deep chain reads, is moved and is
// freed on an ordinary stack.
TEST(VsoLayers, DeepNestingReadsAndFrees) {
    constexpr int kDepth = 100000;
    Assembler a;
    a.layer_data();
    // HEAD comes before the child, so an object with a child has two items and the innermost has
    // one, which ends the walk below.
    for (int k = 0; k < kDepth; ++k) a.object("NULL", {}, static_cast<std::uint32_t>(k), 0).chunk("HEAD", Words{1});
    for (int k = 0; k < kDepth; ++k) a.close();
    a.word(0);
    auto list = read(a);
    ASSERT_TRUE(list) << list.error().text();
    ASSERT_EQ(list->objects.size(), 1u);
    const Layer* at = &list->objects[0];
    int depth = 1;
    while (at->items.size() == 2) {
        at = &at->items[1];
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(at->identifier, static_cast<std::uint32_t>(kDepth - 1));
    LayerList moved = std::move(*list);
    // Assigning over the root frees the whole chain; a destructor that recursed per level would go
    // 100000 calls deep.
    moved.objects[0] = Layer();
    EXPECT_TRUE(moved.objects[0].items.empty());
}

}  // namespace
