// Labels, shifts and edit transforms over a host of hand-made rows.
#include "zvk_studio/screens/labels.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>


namespace zvk_studio::screens {
namespace {

using zvk_vrell::frontend::FrontEnd;

// The layer hash in the tables' keys; with an object id it picks out one row, so {kLayer, 0x102}
// is row 2.
constexpr std::uint32_t kLayer = 0x1234;

// One built layer with a row of each kind 0..11, each its own root.
FrontEnd every_kind() {
    FrontEnd host = FrontEnd::create();
    host.layers.emplace_back();
    host.layers[0].hash = kLayer;
    // Row index, kind and the low part of the id all run together: row 3 is kind 3 with id 0x103.
    // The tests lean on this to go from a row to its table key.
    for (std::uint8_t k = 0; k < 12; ++k) {
        zvk_vrell::layer::Object o;
        o.kind = k;
        o.id = 0x100u + k;
        o.layer = 0;
        host.objects.push_back(o);
        host.layers[0].objects.push_back(k);
    }
    return host;
}

TEST(ScreenLabels, EveryKindAndItsName) {
    const FrontEnd host = every_kind();
    // Indexed by kind, so the order here is part of what is checked.
    const std::vector<std::string> words = {"Null",  "Menu",     "Sprite",    "Text", "Camera", "Model",
                                            "Puppet", "Animated", "Particles", "Card", "Slider", "Page menu"};
    std::unordered_map<std::uint32_t, std::string> names;
    std::map<std::size_t, std::string> pictures;
    for (std::size_t k = 0; k < words.size(); ++k)
        EXPECT_EQ(label(host, names, pictures, k), fmt::format("{} {:08x}", words[k], 0x100 + k));
    // A row past the twelve gives an empty string instead of reading outside the table.
    EXPECT_EQ(label(host, names, pictures, 99), "");

    // Pictures are keyed by host row, names by object id. The label keeps the file's stem, and
    // both slashes end a folder.
    pictures[2] = "frontend/title/crest.fsh";
    pictures[7] = "a\\b\\strip.fsh";
    // A text row ignores a painted picture and, with no text set, falls back to its id.
    pictures[3] = "not/for/text.fsh";
    EXPECT_EQ(label(host, names, pictures, 2), "Sprite crest");
    EXPECT_EQ(label(host, names, pictures, 7), "Animated strip");
    EXPECT_EQ(label(host, names, pictures, 3), "Text 00000103");
    // A known name wins over the picture's stem.
    names[0x102] = "Logo";
    EXPECT_EQ(label(host, names, pictures, 2), "Sprite Logo");
}

TEST(ScreenLabels, TextsAreCutAtTwentyEightCharactersAndTheirNul) {
    FrontEnd host = every_kind();
    const auto units = [](std::u16string_view s) { return zvk_vrell::text::Units(s.begin(), s.end()); };
    struct Case {
        std::u16string text;
        std::string want;
    };
    // A newline turns into a space. The first text is cut after "game", its 28th character, and
    // gets dots, while one of exactly 28 gets none. The length 13 keeps the NUL and what follows
    // in the input, and a lone surrogate comes out as U+FFFD.
    const Case cases[] = {
        {u"Press START\nto play the game now", "Text \"Press START to play the game...\""},
        {u"Exactly twenty-eight chars!!", "Text \"Exactly twenty-eight chars!!\""},
        {std::u16string(u"Short\0ignored", 13), "Text \"Short\""},
        {u"\u00e9t\u00e9 \U0001F600", "Text \"\u00e9t\u00e9 \U0001F600\""},
        {std::u16string(1, u'\xD800') + u"x", "Text \"\uFFFDx\""},
    };
    for (const Case& c : cases) {
        host.overrides[{kLayer, 0x103}] = units(c.text);
        EXPECT_EQ(label(host, {}, {}, 3), c.want) << c.want;
    }
}

TEST(ScreenLabels, ShiftsFollowParentsAndStopOnACycle) {
    FrontEnd host = every_kind();
    host.objects[2].parent = 1;
    host.objects[1].parent = 0;
    AdjustTable applied, table;
    table[{kLayer, 0x100}].offset = {1, 2};
    table[{kLayer, 0x102}].offset = {10, 0};
    applied[{kLayer, 0x102}].offset = {4, 0};
    // Each row adds what its offset gained since it was drawn: row 2 gives 10 - 4 = 6, row 1
    // nothing and row 0 (1, 2), in all (7, 2).
    EXPECT_EQ(shift(host, applied, table, 2), (zvk_vrell::draw::F2{7, 2}));
    // Hidden since drawn: gone; hidden already then: only moved.
    table[{kLayer, 0x101}].hidden = true;
    EXPECT_FALSE(shift(host, applied, table, 2));
    applied[{kLayer, 0x101}].hidden = true;
    EXPECT_EQ(shift(host, applied, table, 2), (zvk_vrell::draw::F2{7, 2}));
    // A row outside the tables is absent: no shift.
    EXPECT_EQ(shift(host, applied, table, 500), (zvk_vrell::draw::F2{0, 0}));

    // A cycle of parents ends after as many steps as there are rows.
    host.objects[0].parent = 2;
    // The parents now run 2, 1, 0 and back to 2, so the sum itself means little; what counts is
    // that the walk returns.
    const auto looped = shift(host, applied, table, 2);
    ASSERT_TRUE(looped);
    zvk_vrell::draw::DrawList list;
    list.origins = {{2, {100, 100}}};
    EXPECT_TRUE(list.xf_under(host, {}, {0, 0}, 2));
}

TEST(ScreenLabels, EditTransformsScaleAboutThePointAndPin) {
    FrontEnd host = every_kind();
    host.objects[2].parent = 1;
    zvk_vrell::draw::DrawList list;
    list.origins = {{1, {100, 50}}, {2, {10, 10}}};
    AdjustTable table;
    // Without an edit the margin of 64 moves nothing.
    EXPECT_TRUE(list.xf_under(host, table, {64, 0}, 2)->is_identity());
    table[{kLayer, 0x101}].scale = 2;
    const auto doubled = list.xf_under(host, table, {64, 0}, 2);
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->scale, (zvk_vrell::draw::F2{2, 2}));
    // Scaling about the parent's origin (100, 50) must leave that point in place: 2 * 100 - 100 =
    // 100 and 2 * 50 - 50 = 50.
    EXPECT_EQ(doubled->offset, (zvk_vrell::draw::F2{-100, -50}));
    // Clears the scale, so that the pin is measured alone.
    table[{kLayer, 0x101}] = {};
    table[{kLayer, 0x101}].pin_x = 2;  // the right edge
    EXPECT_EQ(list.xf_under(host, table, {64, 0}, 2)->offset, (zvk_vrell::draw::F2{64, 0}));
    table[{kLayer, 0x102}].hidden = true;
    EXPECT_FALSE(list.xf_under(host, table, {64, 0}, 2));
}

}  // namespace
}  // namespace zvk_studio::screens
