/*
 * Pins down the layout text format and the naming rules. The first tests write and read
 * LayerLayout text, including defaults, unknown fields, errors and the nesting limit; the later
 * ones call the record methods and free functions directly. The expected texts are exact, spaces
 * and trailing commas included, so a change to the writer's layout shows up here.
 */
#include "zvk_frontend/layouts/records.hpp"

#include <gtest/gtest.h>

#include <string>

#include "testing/screen_layouts.hpp"
#include "zvk_formats/name_hash.hpp"

namespace {

using namespace zvk_frontend::layouts;
using zvk_formats::flow::name_hash;

TEST(LayerLayout, EveryFieldWritesThePrettyFormAndReadsBack) {
    const LayerLayout l = zvk_testing::screens::full_layout();
    // Writing and reading are both held against this one literal, so a mistake made alike in the
    // writer and the reader can't cancel out. Floats keep a decimal point even when whole, quotes
    // are escaped, and optional fields are wrapped in Some.
    const std::string want =
        "(\n"
        "    layer: \"Main Menu\",\n"
        "    hash: 305419896,\n"
        "    objects: [\n"
        "        (\n"
        "            id: 7,\n"
        "            note: \"Title\",\n"
        "            offset: (1.5, -2.0),\n"
        "            hidden: true,\n"
        "            scale: 0.75,\n"
        "            text: Some(\"Hello \\\"you\\\"\"),\n"
        "            image: Some(\"crop:logo\"),\n"
        "            pin_x: At(0.5),\n"
        "            pin_y: Stretch,\n"
        "        ),\n"
        "    ],\n"
        "    adds: [\n"
        "        (\n"
        "            name: \"Badge\",\n"
        "            image: \"badge.png\",\n"
        "            pos: (10.0, 20.25),\n"
        "            size: (64, 32),\n"
        "            parent: 7,\n"
        "            order: 3,\n"
        "            animate: 9,\n"
        "        ),\n"
        "    ],\n"
        ")\n";
    EXPECT_EQ(l.to_ron(), want);
    auto back = LayerLayout::from_ron(want);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, l);
}

TEST(LayerLayout, DefaultsAreLeftOut) {
    // Type names before the brackets are accepted on reading but not written back. Fields given at
    // their default value vanish: scale, offset, hidden and pin_x are all absent from the output.
    auto read = LayerLayout::from_ron(
        "LayerLayout(layer: \"menu\", hash: 5, objects: [ObjectLayout(id: 3, scale: 1.0, offset: (0, 0), "
        "hidden: false, pin_x: None)])");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->to_ron(),
              "(\n    layer: \"menu\",\n    hash: 5,\n    objects: [\n        (\n            id: 3,\n        ),\n"
              "    ],\n)\n");
    // `layer`, `hash` and `objects` are written even at their defaults, while an empty `adds` is
    // left out.
    EXPECT_EQ(LayerLayout{}.to_ron(), "(\n    layer: \"\",\n    hash: 0,\n    objects: [],\n)\n");
}

TEST(LayerLayout, ReadingFillsDefaultsAndIgnoresOtherFields) {
    auto only_layer = LayerLayout::from_ron("(layer: \"title\")");
    ASSERT_TRUE(only_layer) << only_layer.error();
    EXPECT_EQ(only_layer->hash, name_hash("title"));
    EXPECT_TRUE(only_layer->objects.empty());
    EXPECT_TRUE(only_layer->adds.empty());

    // A nonzero hash is kept as given, although it isn't the hash of "title".
    auto given = LayerLayout::from_ron("(layer: \"title\", hash: 99)");
    ASSERT_TRUE(given);
    EXPECT_EQ(given->hash, 99u);

    // Ignored fields may hold any of several shapes, here a list, an optional and a number, and at
    // each level of the record. The known fields after them must still be read.
    auto unknown = LayerLayout::from_ron(
        "(layer: \"a\", colour: [1, 2], objects: [(id: 2, shade: Some(3), scale: 2.0)], adds: [(name: \"n\", x: 1)])");
    ASSERT_TRUE(unknown) << unknown.error();
    ASSERT_EQ(unknown->objects.size(), 1u);
    EXPECT_EQ(unknown->objects[0].scale, 2.0f);
    ASSERT_EQ(unknown->adds.size(), 1u);
    EXPECT_EQ(unknown->to_ron().find("colour"), std::string::npos);

    // Empty object layouts stay as read: nothing is tidied.
    auto kept = LayerLayout::from_ron("(objects: [(id: 9), (id: 1)])");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->objects.size(), 2u);
    // With neither layer nor hash given, the hash is that of the empty name and not the 0 of a
    // default-made layout.
    EXPECT_EQ(kept->hash, name_hash(""));
}

TEST(LayerLayout, BadTextGivesTheReadersMessageWithItsPlace) {
    struct Case {
        std::string text;
        std::string part;
    };
    // In order: a negative number for an unsigned id, an unknown pin, At without its value, a
    // scale that isn't finite, 70000 where a size holds at most 65535, and a record that is never
    // closed. "1:" is the start of a place on the first line.
    const Case cases[] = {
        {"(objects: [(id: -1)])", "1:"},
        {"(objects: [(id: 1, pin_x: Sideways)])", "Sideways"},
        {"(objects: [(id: 1, pin_x: At)])", "At"},
        {"(objects: [(id: 1, scale: NaN)])", "finite"},
        {"(adds: [(size: (70000, 1))])", "1:"},
        {"(layer: \"a\"", "1:"},
    };
    for (const Case& c : cases) {
        auto r = LayerLayout::from_ron(c.text);
        ASSERT_FALSE(r) << c.text;
        // Only a fragment is looked for, so the rest of the wording can change freely.
        EXPECT_NE(r.error().find(c.part), std::string::npos) << c.text << " -> " << r.error();
    }
}

TEST(LayerLayout, NestingIsBoundedAt128Levels) {
    // For 128 levels this writes 127 nested lists inside the record. They sit in an unknown field,
    // which shows that skipped values count towards the limit as well.
    const auto nested = [](int levels) {
        // The record is one level; the rest nest in an ignored field.
        return "(x: " + std::string(static_cast<std::size_t>(levels - 1), '[') +
               std::string(static_cast<std::size_t>(levels - 1), ']') + ")";
    };
    EXPECT_TRUE(LayerLayout::from_ron(nested(128)));
    // One level past the limit must come back as an ordinary error with a place.
    auto deep = LayerLayout::from_ron(nested(129));
    ASSERT_FALSE(deep);
    EXPECT_NE(deep.error().find("1:"), std::string::npos) << deep.error();
}

TEST(ObjectLayout, EmptinessIgnoresIdAndNote) {
    ObjectLayout o;
    o.id = 4;
    o.note = "only a note";
    EXPECT_TRUE(o.is_empty());
    ObjectLayout text;
    // Present but empty: it blanks the object's text, so it is a change.
    text.text = "";
    EXPECT_FALSE(text.is_empty());
    ObjectLayout at;
    at.pin_x = Edge::fraction(0.5f);
    EXPECT_FALSE(at.is_empty());
    ObjectLayout negative_zero;
    // The sign of a zero makes no difference, because the offset is compared with == and not by
    // its bits.
    negative_zero.offset = {-0.0f, 0.0f};
    EXPECT_TRUE(negative_zero.is_empty());
}

// Ids start out of order as 5, 2, 1, with 2 carrying nothing but a note, so that tidy has
// something both to sort and to drop.
TEST(LayerLayout, ObjectLookupAndTidy) {
    LayerLayout l;
    l.objects.resize(3);
    l.objects[0].id = 5;
    l.objects[0].scale = 2;
    l.objects[1].id = 2;
    l.objects[1].note = "empty";
    l.objects[2].id = 1;
    l.objects[2].hidden = true;
    EXPECT_EQ(l.object(5), &l.objects[0]);
    EXPECT_EQ(l.object(8), nullptr);
    // The append may move the vector's storage, so addresses are taken afresh after this line and
    // `fresh` is read before the next change.
    ObjectLayout& fresh = l.object_mut(8);
    EXPECT_EQ(fresh.id, 8u);
    EXPECT_EQ(fresh.scale, 1.0f);
    EXPECT_EQ(l.objects.size(), 4u);
    EXPECT_EQ(&l.object_mut(5), &l.objects[0]);
    // Object 2 has just a note and object 8 is still at its defaults, so both go; 1 and 5 remain,
    // now in id order.
    l.tidy();
    ASSERT_EQ(l.objects.size(), 2u);
    EXPECT_EQ(l.objects[0].id, 1u);
    EXPECT_EQ(l.objects[1].id, 5u);
    AddLayout a;
    a.name = "Badge";
    EXPECT_EQ(a.id(), name_hash("Badge"));
}

TEST(LayoutNames, StemsAndFiles) {
    const std::pair<std::string, std::string> stems[] = {
        {"screens/menu/Main.vso", "Main"}, {"a\\b\\title.v2.vso", "title.v2"}, {"plain", "plain"},
        {"dir/.hidden", ""},               {"", ""},
    };
    for (const auto& [path, stem] : stems) EXPECT_EQ(layer_stem(path), stem) << path;
    EXPECT_EQ(file_stem("Main Menu/1"), "Main_Menu_1");
    // Dots are replaced too, which leaves the one before "ron" as the only dot in a file name.
    EXPECT_EQ(file_stem("title.v2"), "title_v2");
    EXPECT_EQ(file_stem("a-Z9"), "a-Z9");
    // Two bytes but one character, so one "_"; the next line does the same with three bytes and
    // keeps the "x" after them.
    EXPECT_EQ(file_name("\xC3\xA9"), "_.ron");
    EXPECT_EQ(file_name("\xE2\x82\xAC" "x"), "_x.ron");
    EXPECT_EQ(file_name(""), "layer.ron");
}

TEST(LayoutNames, ImageReferences) {
    EXPECT_TRUE(is_pack_image("logo.PNG"));
    EXPECT_TRUE(is_pack_image("a/b.png"));
    EXPECT_FALSE(is_pack_image("logo.pngx"));
    // Three characters are too short to hold ".png", and the length test answers before the ending
    // is cut out.
    EXPECT_FALSE(is_pack_image("png"));
    const std::filesystem::path images = "/packs/p/screens/images";
    // The prefix wins over the ".png" ending; otherwise this would become a path in the images
    // folder.
    EXPECT_EQ(image_spec(images, "crop:x.png"), "crop:x.png");
    EXPECT_EQ(image_spec(images, "res:Tex1"), "res:Tex1");
    EXPECT_EQ(image_spec(images, "logo.png"), "/packs/p/screens/images/logo.png");
    // Joining an absolute path to a folder yields the absolute path alone. image_spec itself does
    // not judge this; leaves_images is the test for it.
    EXPECT_EQ(image_spec(images, "/other/pack/images/logo.png"), "/other/pack/images/logo.png");
    // Neither prefixed nor a PNG, so it is normalized as a game-data path: lowercase with forward
    // slashes.
    EXPECT_EQ(image_spec(images, "Data\\FE\\Title.FSH"), "data/fe/title.fsh");
    // Covers a leading slash of either kind and a ".." part at the start or in the middle.
    // "sub/../x.png" counts although it would end up inside the folder again, as parts are not
    // resolved against each other.
    for (const char* out : {"/etc/logo.png", "../../x.png", "a\\..\\b.png", "sub/../x.png", "\\x.png"})
        EXPECT_TRUE(leaves_images(out)) << out;
    for (const char* in : {"logo.png", "sub/x.png", "..x.png", "a..b/c.png"}) EXPECT_FALSE(leaves_images(in)) << in;
}

}  // namespace
