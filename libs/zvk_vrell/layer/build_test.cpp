/*
 * Checks how layer records become objects: initial slots by kind, the object each chunk changes,
 * skipped records, stored user data, slider steps, camera targets and very deep nesting. Most
 * tests assemble a layer in memory, and the local `build` parses it and runs the real builder,
 * collecting objects, roots and stored words in a `Built`. The test for skipped records makes its
 * records by hand and calls the builder directly. Objects are numbered in the order their records
 * open, which is what the indexes in the checks rely on.
 */
#include <bit>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/vso_assembler.hpp"
#include "zvk_formats/vso.hpp"
#include "zvk_vrell/layer/layer.hpp"

namespace {

using zvk_testing::vso::Assembler;
using zvk_vrell::layer::Kind;
using zvk_vrell::layer::Object;
using Words = std::vector<std::uint32_t>;

// To 16.16 fixed point: 1.5 becomes 0x18000. The step through a signed integer keeps negative
// values valid, since converting a negative double straight to unsigned is undefined.
std::uint32_t fx(double v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 65536.0)); }
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// What one build leaves behind. `stored` holds a copy of each word list given to the store, in
// call order.
struct Built {
    std::vector<Object> objects;
    std::vector<std::size_t> layer_objects;
    std::vector<std::size_t> roots;
    std::vector<Words> stored;
};

// Reads the layer data of `a` and builds it as layer 3.
Built build(Assembler& a) {
    auto v = zvk_formats::vso::Vso::parse(a.bytes());
    Built b;
    if (!v) {
        // ASSERT macros cannot be used in a function that returns a value, so a failure is
        // recorded and an empty result returned. The callers' size assertions then stop the test
        // before it indexes anything.
        ADD_FAILURE() << v.error().text();
        return b;
    }
    auto list = v->layers();
    if (!list) {
        ADD_FAILURE() << list.error().text();
        return b;
    }
    const zvk_vrell::layer::Store store = [&](std::span<const std::uint32_t> words) {
        b.stored.emplace_back(words.begin(), words.end());
        // The list is added first, so the made-up addresses start at 0x9000100 and rise by 0x100,
        // which lets a test tell which list an object points to.
        return static_cast<std::uint32_t>(0x9000000 + 0x100 * b.stored.size());
    };
    b.roots = zvk_vrell::layer::build(list->objects, 3, std::nullopt, b.objects, b.layer_objects, store);
    return b;
}

// Tags match only as a whole and in upper case: one letter too few, one too many or lower case
// gives None.
TEST(LayerKind, TagsAndNames) {
    const std::pair<const char*, std::uint8_t> cases[] = {
        {"NULL", Kind::Null},   {"SPRT", Kind::Sprite},       {"ASPT", Kind::AnimatedSprite},
        {"PMNU", Kind::PageMenu}, {"SPR", Kind::None},        {"SPRTX", Kind::None},
        {"sprt", Kind::None},
    };
    for (const auto& [tag, code] : cases) EXPECT_EQ(Kind::from_tag(std::string_view(tag)), code) << tag;
    EXPECT_EQ(Kind::name(Kind::AnimatedSprite), "AnimatedSprite");
    EXPECT_EQ(Kind::pair(5, Kind::Sprite), "(5, Sprite)");
    Object o;
    // A slot never set reads as 0.
    EXPECT_EQ(o.slot(0x1234), 0u);
}

TEST(LayerBuild, InitialStateBySlotsAndKind) {
    Assembler a;
    a.layer_data()
        .object("SPRT", Words{7, 0xAA, 0x1FF, 2, 3, 9, 0, 0x12345, 0x10, 0xFFFF}, 1, 0x40)
        .close()
        .object("TEXT", Words{1, 2, 0x55, 4}, 2, 0)
        .close()
        .object("CMRA", Words{fx(1), fx(2), fx(-3), 0, 0, 0, 0, 0, 0x4000, 0, 0, 0, 0, 0}, 3, 0)
        .close()
        .object("ASPT", Words{10, 8, 0x77, 0, 0, 0, 0, 0, 0, 0, 0}, 4, 0)
        .close()
        .object("PTCL", {}, 5, 0)
        .close()
        .word(0);
    Built b = build(a);
    // Has to stop the test on failure, because the lines below index all five objects.
    ASSERT_EQ(b.objects.size(), 5u);
    EXPECT_EQ(b.roots, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    // With no nesting, the roots and the layer's list are the same.
    EXPECT_EQ(b.layer_objects, b.roots);
    const Object& s = b.objects[0];
    EXPECT_EQ(s.kind, Kind::Sprite);
    EXPECT_EQ(s.layer, 3u);
    EXPECT_FALSE(s.parent);
    EXPECT_EQ(s.flags, 0x40u);
    EXPECT_EQ(s.colour, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(s.strings[7], -1);
    EXPECT_EQ(s.extra, 0xAAu);
    // Shows the narrowing: 0x1FF keeps its low byte, 0x12345 its low 16 bits, 9 becomes the flag
    // 1, and 0xFFFF is sign-extended.
    const std::pair<std::uint16_t, std::uint32_t> sprite_slots[] = {
        {0xBC, 7}, {0xC8, 0xFF}, {0xC9, 2}, {0xCA, 3}, {0xCB, 1}, {0xCC, 0}, {0xD2, 0x2345}, {0xD4, 0x10}, {0xD8, 0xFFFFFFFF},
    };
    for (const auto& [slot, v] : sprite_slots) EXPECT_EQ(s.slot(slot), v) << std::hex << slot;
    EXPECT_EQ(b.objects[1].extra, 0x55u);
    EXPECT_EQ(b.objects[1].slot(0xC8), 4u);
    const Object& cam = b.objects[2];
    // Word 8 is 0x4000, which is 0.25 in 16.16 and so exactly the floor.
    EXPECT_EQ(cam.slot(0xEC), bits(0.25f));
    EXPECT_EQ(cam.slot(0xCC), bits(-3.0f));
    EXPECT_EQ(cam.slot(0xF8), 0u);
    const Object& asp = b.objects[3];
    EXPECT_EQ(asp.slot(0xC4), 8u);
    EXPECT_EQ(asp.extra, 0x77u);
    EXPECT_EQ(asp.slot(0x108), bits(1.0f));
    EXPECT_EQ(b.objects[4].slot(0xBC), 1u);
}

// Chunks change the object built last at their level, except OVNT, which
// always changes the owner.
TEST(LayerBuild, ChunksFollowTheirTarget) {
    // POSX comes before the sprite opens and moves the model. POSY, COL, HEAD and SIZE come after
    // it closes and change the sprite, while OVNT still goes to the model. Handler numbers 0 and
    // 12 lie outside 1 to 11 and are ignored.
    Assembler a;
    a.layer_data()
        .object("MODL", Words{1, 2}, 1, 0)
        .chunk("POSX", Words{fx(1.5)})
        .object("SPRT", Words(10, 0), 2, 0)
        .close()
        .chunk("POSY", Words{fx(2.5)})
        .chunk("OVNT", Words{5, 0xABCD})
        .chunk("OVNT", Words{0, 1})
        .chunk("OVNT", Words{12, 1})
        .chunk("COL ", Words{4, fx(0.5), fx(0.25), fx(0), fx(1)})
        .chunk("HEAD", Words{fx(90)})
        .chunk("SIZE", Words{0x10020, 0x30})
        .close()
        .word(0);
    Built b = build(a);
    ASSERT_EQ(b.objects.size(), 2u);
    const Object& owner = b.objects[0];
    const Object& child = b.objects[1];
    EXPECT_EQ(owner.position, (std::array<float, 4>{1.5f, 0, 0, 0}));
    EXPECT_EQ(child.position, (std::array<float, 4>{0, 2.5f, 0, 0}));
    EXPECT_EQ(child.parent, std::optional<std::size_t>(0));
    EXPECT_EQ(owner.children, (std::vector<std::size_t>{1}));
    EXPECT_EQ(owner.handlers[5], 0xABCDu);
    EXPECT_EQ(child.handlers, (std::array<std::uint32_t, 12>{}));
    EXPECT_EQ(child.colour, (std::array<float, 4>{0.5f, 0.25f, 0, 1}));
    EXPECT_FLOAT_EQ(child.rotation[1], 1.5707963f);
    // Only the low 16 bits of 0x10020 fit the width.
    EXPECT_EQ(child.width, 0x20);
    EXPECT_EQ(child.height, 0x30);
}

// Records of no kind build nothing, their children included; chunks at the
// top are skipped.
TEST(LayerBuild, RecordsOfNoKindAreSkipped) {
    using Record = zvk_formats::vso::Layer;
    std::vector<Record> records(3);
    records[0].type = Record::Type::Chunk;
    records[0].name = "POSX";
    records[1].kind = "SPR";
    records[1].items.emplace_back();
    // This child has a valid kind and would be built if its parent were, so one object in the
    // result proves that the subtree was skipped.
    records[1].items[0].kind = "NULL";
    records[2].kind = "NULL";
    records[2].identifier = 4;
    std::vector<Object> objects;
    std::vector<std::size_t> layer_objects;
    // Parent 7 does not exist in `objects`; the builder only records the number and never looks it
    // up.
    const auto roots = zvk_vrell::layer::build(records, 0, 7, objects, layer_objects, [](auto) { return 0u; });
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(roots, (std::vector<std::size_t>{0}));
    EXPECT_EQ(objects[0].id, 4u);
    EXPECT_EQ(objects[0].parent, std::optional<std::size_t>(7));
}

TEST(LayerBuild, TextKeepsEightStringsAndUserDataIsStored) {
    Assembler a;
    a.layer_data().object("TEXT", Words{0, 0, 0, 0}, 1, 0);
    // Nine strings for eight places: 108 finds none free and is dropped.
    for (std::uint32_t k = 0; k < 9; ++k) a.chunk("TEXt", Words{100 + k});
    a.chunk("UDTA", Words{2, 0x5553, 7, 8}).chunk("UDTA", Words{0, 0x11}).close().word(0);
    Built b = build(a);
    ASSERT_EQ(b.objects.size(), 1u);
    EXPECT_EQ(b.objects[0].strings, (std::array<std::int16_t, 8>{100, 101, 102, 103, 104, 105, 106, 107}));
    EXPECT_EQ(b.stored, (std::vector<Words>{{7, 8}, {}}));
    // Sizes are in bytes, so two words give 8. The empty chunk still reaches the store and gets an
    // address of its own.
    const std::vector<zvk_vrell::layer::UserData> want = {{0x5553, 0x9000100, 8}, {0x11, 0x9000200, 0}};
    EXPECT_EQ(b.objects[0].user_data, want);
}

// The last two cases rest on wrapping and a signed comparison. No steps makes the last step 0 - 1
// = 0xFFFFFFFF. A count of 0x80000000 is negative when signed, so no step is below it and the last
// one, 0x7FFFFFFF, is taken.
TEST(LayerBuild, SliderStep) {
    struct Case {
        const char* what;
        Words words;
        std::uint32_t step;
    };
    const Case cases[] = {
        {"halfway", {fx(0), fx(10), 11, fx(5)}, 5},
        {"below the minimum", {fx(0), fx(10), 11, fx(-5)}, 0},
        {"past the maximum", {fx(0), fx(10), 11, fx(20)}, 10},
        {"minimum = maximum", {fx(3), fx(3), 5, fx(3)}, 0},
        {"no steps", {fx(0), fx(10), 0, fx(5)}, 0xFFFFFFFF},
        {"most negative steps", {fx(0), fx(10), 0x80000000, fx(5)}, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        Assembler a;
        a.layer_data().object("SLDR", c.words, 1, 0).close().word(0);
        Built b = build(a);
        ASSERT_EQ(b.objects.size(), 1u);
        EXPECT_EQ(b.objects[0].slot(0xC8), c.step) << c.what;
    }
}

// A camera finds its targets among the layer's objects built so far.
TEST(LayerBuild, CameraTargetsById) {
    Assembler a;
    Words cam(14, 0);
    cam[12] = 9;   // its own id
    cam[13] = 11;  // built after it
    Words cam2(14, 0);
    cam2[12] = 10;
    a.layer_data()
        .object("NULL", {}, 10, 0)
        .close()
        .object("CMRA", cam, 9, 0)
        .close()
        .object("NULL", {}, 11, 0)
        .close()
        .object("CMRA", cam2, 12, 0)
        .close()
        .word(0);
    Built b = build(a);
    ASSERT_EQ(b.objects.size(), 4u);
    EXPECT_EQ(b.objects[1].slot(0xBC), zvk_vrell::layer::handle(1));
    EXPECT_EQ(b.objects[1].slot(0xC0), 0u);
    // A target not found is written as 0, not left unset; reading the slot alone could not tell
    // the two apart.
    EXPECT_TRUE(b.objects[1].slots.has(0xC0));
    // Id 10 belongs to object 0, and its handle is not 0, which keeps it distinct from no target.
    EXPECT_EQ(b.objects[3].slot(0xBC), 0x20000000u);
}

// One frame of recursion per level could exhaust the call stack at this depth, so reading,
// building and freeing all have to manage without it.
TEST(LayerBuild, DeepNestingBuildsAndFrees) {
    constexpr int kDepth = 100000;
    Assembler a;
    a.layer_data();
    // Each chunk comes before the next object opens, so it moves the object of its own level.
    for (int k = 0; k < kDepth; ++k) a.object("NULL", {}, static_cast<std::uint32_t>(k), 0).chunk("POSX", Words{fx(1)});
    for (int k = 0; k < kDepth; ++k) a.close();
    a.word(0);
    Built b = build(a);
    ASSERT_EQ(b.objects.size(), static_cast<std::size_t>(kDepth));
    EXPECT_EQ(b.roots, (std::vector<std::size_t>{0}));
    // Every object must hang under the one before it as its only child. ASSERT ends the loop at
    // the first break instead of reporting thousands.
    for (std::size_t k = 1; k < b.objects.size(); ++k) {
        ASSERT_EQ(b.objects[k].parent, std::optional<std::size_t>(k - 1));
        ASSERT_EQ(b.objects[k - 1].children, (std::vector<std::size_t>{k}));
        ASSERT_EQ(b.objects[k].position[0], 1.0f);
    }
}

}  // namespace
