/*
 * Checks the block reader from written effect text to finished records. The helpers build blocks,
 * pass them through the test writer and the real parser, and hand the result to read_blocks, so
 * the tests cover the parser's handling of quotes and lists as well. Separate tests cover the
 * value rules, geom shapes, the reach of material names, the late joining of descriptors to
 * behaviours, and the pattern forms.
 */
#include "zvk_game/fx/blocks.hpp"

#include <gtest/gtest.h>

#include "testing/effect_writer.hpp"

namespace zvk_game::fx {
namespace {

namespace td = zvk_formats::text_defs;
using zvk_testing::fx::Block;

// Each inner vector stands for one file and gets its own read_blocks call, while all of them add
// to the same Definitions. That is what lets a test tell per-file names from shared ones.
Definitions read(const std::vector<std::vector<Block>>& files, const GroupTable& groups = {}) {
    Definitions defs;
    for (const auto& file : files) read_blocks("a.pot", td::parse_fx(zvk_testing::fx::write_blocks(file)), groups, defs);
    return defs;
}

Stage mapped(std::string map) {
    Stage s;
    s.map = std::move(map);
    return s;
}

// Arguments left out stay unset, so the equality check also proves that parse set no extra
// restriction.
Pattern pat(Pattern::Kind kind, std::optional<std::uint8_t> team = {}, std::optional<std::string> only = {},
            std::optional<std::string> except = {}) {
    Pattern p;
    p.kind = kind;
    p.team = team;
    p.only = std::move(only);
    p.except = std::move(except);
    return p;
}

// Wraps the lines in a single GEOM block, because the parser reads blocks and not loose lines;
// at(0) throws if no block comes back.
Entries entries(std::vector<std::pair<std::string, std::string>> lines) {
    return td::parse_fx(zvk_testing::fx::write_blocks({{"GEOM", "g", lines}})).at(0).values;
}

TEST(FxBlocks, ValueRulesTakeTheLastLineAndFillMissingComponents) {
    // The last line wins even when it is not a number: on reads as 0 and hides the 1 before it.
    EXPECT_FALSE(flag(entries({{"flag_burst", "1"}, {"flag_burst", "on"}}), "flag_burst"));
    EXPECT_TRUE(flag(entries({{"flag_burst", "1"}}), "flag_burst"));
    EXPECT_EQ(float_of(entries({{"x", "2"}, {"x", ""}}), "x"), 0.0f);
    EXPECT_EQ(floats(entries({{"pos", "1, 2"}}), "pos"), (std::vector<float>{1, 2}));
    EXPECT_EQ(floats(entries({}), "pos"), std::vector<float>{});

    // The same gap is filled differently by field: colours with 1, positions with 0.
    const Definitions d = read({{{"GEOM", "g", {{"colour_start", "0.5"}, {"pos_base", "1, 2"}}},
                                 {"TRAIL", "t", {{"pos", "1, 2"}}}}});
    ASSERT_EQ(d.geoms.size(), 1u);
    EXPECT_EQ(d.geoms[0].colour_start, (Rgba{0.5f, 1, 1, 1}));
    EXPECT_EQ(d.geoms[0].colour_end, (Rgba{1, 1, 1, 1}));
    EXPECT_EQ(d.geoms[0].pos_base, (Vec3{1, 2, 0}));
    ASSERT_EQ(d.trails.size(), 1u);
    EXPECT_EQ(d.trails[0].pos, (Vec3{1, 2, 0}));
}

TEST(FxBlocks, GeomShapesAndTessellation) {
    struct Case {
        std::string tess;
        std::uint32_t want;
    };
    // Covers the lower bound, the upper bound, a cut fraction, and values an integer cannot hold.
    for (const Case& c : {Case{"2.9", 4}, {"40", 32}, {"7.9", 7}, {"-3", 4}, {"nan", 4}, {"1e30", 32}}) {
        const Definitions d = read({{{"GEOM", "g", {{"shape", "Ellipsoid"}, {"tess", c.tess}}}}});
        ASSERT_EQ(d.geoms.size(), 1u);
        EXPECT_EQ(d.geoms[0].shape, Shape{Sphere{c.want}}) << c.tess;
    }
    // The shape name is compared without case, and the block is skipped rather than made flat. An
    // unknown shape such as box does stay flat, and its tess has no effect.
    EXPECT_EQ(read({{{"GEOM", "g", {{"shape", "RECT_2D"}}}}}).geoms.size(), 0u);
    EXPECT_EQ(read({{{"GEOM", "g", {{"shape", "box"}, {"tess", "8"}}}}}).geoms.at(0).shape, Shape{Flat{}});
}

TEST(FxBlocks, MaterialsBelongToTheirFile) {
    GroupTable groups;
    groups["glowgroup"] = Material{{mapped("a"), mapped("b")}};
    groups["empty"] = Material{};
    // The first GEOM stands before the MATERIAL it names and spells it in another case, so both
    // the two-pass reading and the lower-cased lookup are needed for it to pass.
    const Definitions d = read({
        {{"GEOM", "first", {{"material", "glow"}}},
         {"MATERIAL", "GLOW", {{"texture", "Spark"}, {"blend_mode", "copyrgb"}, {"z_write_enable", "\"1\""}}},
         {"MATERIAL", "grouped", {{"texture", "GlowGroup"}}},
         {"MATERIAL", "none", {{"texture", "empty"}}},
         {"MATERIAL", "bare", {}},
         {"TRAIL", "t", {{"material", "GROUPED"}}},
         {"GEOM", "g2", {{"material", "none"}}},
         {"GEOM", "g3", {{"material", "bare"}}}},
        {{"GEOM", "other", {{"material", "glow"}}}},
    }, groups);
    ASSERT_EQ(d.geoms.size(), 4u);
    ASSERT_TRUE(d.geoms[0].material);
    ASSERT_EQ(d.geoms[0].material->stages.size(), 1u);
    const Stage& s = d.geoms[0].material->stages[0];
    EXPECT_EQ(s.map, "Spark");
    EXPECT_EQ(s.blend, 1);
    EXPECT_TRUE(s.depth_write);
    EXPECT_EQ(d.trails.at(0).material, groups["glowgroup"]);
    // An empty group is still a match: the result has no stages, not one stage with the texture
    // called empty.
    EXPECT_EQ(d.geoms[1].material, Material{});
    // A MATERIAL without lines must equal a default Stage, which ties the reader's fallbacks to
    // the defaults in Stage.
    EXPECT_EQ(d.geoms[2].material, (Material{{Stage{}}}));
    // The second file names glow, which only the first file defines.
    EXPECT_FALSE(d.geoms[3].material);
}

TEST(FxBlocks, DescriptorsResolveAcrossFilesOrDrop) {
    // The descriptor comes a whole file before its behaviour, and the names differ in case.
    Definitions d = read({
        {{"DESCRIPTOR", "late", {{"behaviour", "Spray"}, {"rgba", "128 64"}, {"trigger_node", "\"goal\""}}},
         {"DESCRIPTOR", "unknown", {{"behaviour", "nothing"}}},
         {"DESCRIPTOR", "none", {}},
         {"GEOM", "g", {{"trigger_node", "\"goal\""}}},
         {"TRAIL", "t", {{"trigger_node", "goal"}}}},
        {{"BEHAVIOUR", "SPRAY", {{"pos_base", "1 2 3"}, {"size_variance", "2"}, {"do_radial", "1"}}}},
    });
    const std::vector<Descriptor> out = resolve(d);
    // Of three descriptors one survives; the others have an unknown behaviour or none.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rgba, (Rgba{1, 0.5f, 1.0f / 128, 1.0f / 128}));
    EXPECT_EQ(out[0].trigger_node, "GOAL");
    EXPECT_EQ(out[0].behaviour.pos.base, (Vec3{1, 2, 3}));
    // Only the variance was written, so the base keeps 0.
    EXPECT_EQ(out[0].behaviour.size, (Pair{0, 2}));
    EXPECT_TRUE(out[0].behaviour.do_radial);
    // The reader has already dropped the quotes, so every kind sees GOAL.
    EXPECT_EQ(d.geoms.at(0).trigger_node, "GOAL");
    EXPECT_EQ(d.trails.at(0).trigger_node, "GOAL");
}

TEST(FxPattern, Forms) {
    using K = Pattern::Kind;
    struct Case {
        std::string_view text;
        Pattern want;
    };
    // The dotted forms matter most: ACTOR.. requires an empty prefix, which is a set value and not
    // the same as none, and TEAM2 is ignored.
    for (const Case& c : {
             Case{"hoop", pat(K::Hoop)},
             {"\"World\"", pat(K::World)},
             {"global", pat(K::World)},
             {"whisket", pat(K::Whisket)},
             {"LOBBET", pat(K::Lobbet)},
             {"rammet", pat(K::Rammet)},
             {"actor", pat(K::Actor)},
             {"ACTOR.TEAM2", pat(K::Actor)},
             {"ACTOR.TEAM1", pat(K::Actor, 1)},
             {"ACTOR..KEEP", pat(K::Actor, {}, "KEEP")},
             {"ACTOR.KEEP", pat(K::Actor)},
             {"ACTORS", pat(K::Actor)},
             {"ACTOR!SEEK", pat(K::Actor, {}, {}, "SEEK")},
             {"ACTOR.TEAM0.keep", pat(K::Actor, 0, "KEEP")},
             {"ACTOR.", pat(K::Actor)},
             {"ACTOR..", pat(K::Actor, {}, "")},
             {"PLAYER", pat(K::Nothing)},
             {"", pat(K::Nothing)},
         }) {
        EXPECT_EQ(Pattern::parse(c.text), c.want) << c.text;
    }
}

}  // namespace
}  // namespace zvk_game::fx
