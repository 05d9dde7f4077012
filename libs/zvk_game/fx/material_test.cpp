/*
 * Checks the forgiving number rule, the keywords of one stage and the table of groups. Stage tests
 * pass lines straight to Stage::of_gro(), while group tests go through written .gro text, so they
 * cover the parser as well. Whole stages are compared with Stage{} where a line is meant to have
 * no effect.
 */
#include "zvk_game/fx/material.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/gro_writer.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/fx/number.hpp"

namespace zvk_game::fx {
namespace {

TEST(FxNumber, LenientRuleTakesTheLongestLeadingNumber) {
    struct Case {
        std::string_view word;
        float want;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Shows where the prefix stops: "1e" and "2e+" fall back to the digits before the exponent,
    // "0x10" ends after its 0, and a leading space leaves no number at all, as only quotes are
    // trimmed.
    for (const Case& c : {Case{"1.5f", 1.5f}, {"-.5", -0.5f}, {"1.", 1.0f}, {"\"3\"", 3.0f}, {"1e5x", 100000.0f},
                          {"1e", 1.0f}, {"2e+", 2.0f}, {"0x10", 0.0f}, {"e5", 0.0f}, {"abc", 0.0f}, {"", 0.0f},
                          {".", 0.0f}, {"-", 0.0f}, {" 1", 0.0f}, {"infinity", inf}, {"-INFx", -inf},
                          {"+4E+2", 400.0f}}) {
        EXPECT_EQ(lenient(c.word), c.want) << c.word;
    }
    // NaN is not equal to itself, so the table above cannot hold these.
    EXPECT_TRUE(std::isnan(lenient("nan")));
    EXPECT_TRUE(std::isnan(lenient("NaN(1)")));
    EXPECT_EQ(lenient(std::optional<std::string_view>{}), 0.0f);
}

Stage stage(std::vector<std::string> lines) { return Stage::of_gro(lines); }

TEST(FxStage, ReadsEachKeywordAndIgnoresOtherForms) {
    EXPECT_EQ(stage({"rgbgen const ( 0.5 0.25 0 )"}).rgb, (std::array<float, 3>{0.5f, 0.25f, 0}));
    // Channels left out stay at 1.
    EXPECT_EQ(stage({"rgbgen const 0.5"}).rgb, (std::array<float, 3>{0.5f, 1, 1}));
    EXPECT_EQ(stage({"rgbgen wave sin 0 1 0 1"}), Stage{});
    EXPECT_EQ(stage({"tcmod turb 0 1 0 1"}), Stage{});
    // Braces list present, func, base, amplitude, phase and frequency, in that order.
    EXPECT_EQ(stage({"alphagen wave sin 0.5 0.5 0 2"}).alpha_wave, (Wave{true, 0, 0.5f, 0.5f, 0, 2}));
    EXPECT_EQ(stage({"alphagen wave noise 0 1"}).alpha_wave, Wave{});
    EXPECT_EQ(stage({"alphagen wave"}).alpha_wave, Wave{});
    EXPECT_EQ(stage({"tcmod stretch SQUARE 1"}).stretch, (Wave{true, 2, 1, 0, 0, 0}));
    EXPECT_EQ(stage({"tcmod scroll 0.25"}).scroll, (std::array<float, 2>{0.25f, 0}));
    EXPECT_EQ(stage({"tcmod rotate 2.5f"}).rotate, 2.5f);
    EXPECT_EQ(stage({"tcmod rotate"}).rotate, 0);
    EXPECT_EQ(stage({"alphamode srcalpha_add"}).blend, 7);
    // The second line resets the blend from 1 to the default 2 instead of leaving the first in
    // force.
    EXPECT_EQ(stage({"alphamode COPYRGB", "alphamode BOGUS"}).blend, 2);
    EXPECT_EQ(stage({"alphamode COPYRGB", "alphamode"}).blend, 2);
    // The keyword alone switches it on; the 0 after it is not read.
    EXPECT_TRUE(stage({"depthwrite 0"}).depth_write);

    // Keywords match in any case, but the texture name keeps its own, and quotes around a number
    // are dropped.
    const Stage s = stage({"MAP Glow_A", "TcMod Scroll 1 \"2\""});
    EXPECT_EQ(s.map, "Glow_A");
    EXPECT_TRUE(s.repeat);
    EXPECT_EQ(s.scroll, (std::array<float, 2>{1, 2}));

    // The last of the two lines decides both the name and the repeat flag.
    const Stage last = stage({"map a", "clampmap b"});
    EXPECT_EQ(last.map, "b");
    EXPECT_FALSE(last.repeat);
}

TEST(FxStage, WordsSplitAtUnicodeSpaceButNotInsideLetters) {
    // U+00A0 separates; the 0xA0 byte inside 'à' (C3 A0) does not.
    EXPECT_EQ(stage({"map\xC2\xA0x\xC3\xA0y"}).map, "x\xC3\xA0y");
}

TEST(FxGroups, TableKeepsEmptyGroupsAndTheLastOfAName) {
    GroupTable table;
    // Of Glow's three stages the second has no map and the third a map without a name, so one
    // stage remains. Bare keeps its entry with no stages.
    const std::string first = zvk_testing::write_gro({
        {"Glow", {{"map one", "alphamode copyrgb"}, {"rgbgen const 0 0 0"}, {"map"}}},
        {"Bare", {{"tcmod scroll 1 1"}}},
    });
    add_groups(table, zvk_core::as_bytes(first));
    ASSERT_EQ(table.size(), 2u);
    ASSERT_EQ(table.at("glow").stages.size(), 1u);
    EXPECT_EQ(table.at("glow").stages[0].blend, 1);
    EXPECT_TRUE(table.at("bare").stages.empty());

    const std::string second = zvk_testing::write_gro({{"GLOW", {{"clampmap two"}, {"map three"}}}});
    add_groups(table, zvk_core::as_bytes(second));
    // Two stages, not three: the group from the second text replaces the first one entirely, and
    // "GLOW" and "Glow" share a key.
    ASSERT_EQ(table.at("glow").stages.size(), 2u);
    EXPECT_EQ(table.at("glow").stages[1].map, "three");

    // The brace is not closed, so the text is rejected; otherwise "broken" would be a third entry.
    add_groups(table, zvk_core::as_bytes("Broken { map x"));
    EXPECT_EQ(table.size(), 2u);
}

}  // namespace
}  // namespace zvk_game::fx
