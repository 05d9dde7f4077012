/*
 * Checks Face without a GPU: which models yield one, how a bone name and offset turn into a morph
 * number, how clip tracks turn into weights, and how weights move vertices. Two tests load a model
 * and its skeleton from files in a temporary directory; the others build a model, or a bare Face,
 * in memory so that counts and limits can be chosen by hand.
 */
#include "zvk_game/models/face.hpp"

#include <gtest/gtest.h>

#include "testing/flyer_data.hpp"
#include "testing/model_builder.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_anim/clip.hpp"

namespace zvk_game::face {
namespace {

namespace model = zvk_assets::model;

// The Vfs lives only inside the constructor, so the tests use the model after it is gone; the
// directory stays until the fixture ends.
struct Loaded {
    zvk_testing::TempDir dir;
    model::Model model;

    Loaded() {
        dir.write("chars/face.fpm", zvk_testing::flyer_data::face_model_bytes());
        dir.write("chars/face.skl", zvk_testing::flyer_data::skeleton_bytes());
        auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
        // ASSERT macros return from the function, which a constructor does not allow, so these are
        // EXPECTs.
        EXPECT_TRUE(vfs);
        auto loaded = model::load(*vfs, {}, "chars/face.fpm");
        EXPECT_TRUE(loaded) << loaded.error().text();
        model = std::move(*loaded);
    }
};

// One mesh of `vertices` vertices whose morph `number` moves `vertex`.
model::Model morphing(std::size_t vertices, std::uint16_t number, std::vector<model::MorphDelta> deltas) {
    model::Mesh mesh = zvk_testing::models::quad(0, 0, 1, 1);
    // The quad's own corners keep their places and the added vertices sit at the origin, so the
    // position of a moved added vertex equals its weighted delta.
    mesh.positions.resize(vertices, {0, 0, 0});
    mesh.morphs[number] = std::move(deltas);
    return zvk_testing::models::model("m", {zvk_testing::models::old_material("skin", {})}, {mesh}, 2);
}

// Each refused model lacks just one of the two needs: the first has a skeleton but no morphs, the
// second has morphs but no skeleton. The last has both.
TEST(Face, NeedsASkeletonAndAMorphMesh) {
    const model::Mesh plain = zvk_testing::models::quad(0, 0, 1, 1);
    const auto material = zvk_testing::models::old_material("skin", {});
    EXPECT_FALSE(Face::create(zvk_testing::models::model("m", {material}, {plain}, 2)));
    model::Model unskinned = morphing(4, 1, {{0, {0, 1, 0}}});
    unskinned.skeleton.reset();
    EXPECT_FALSE(Face::create(unskinned));
    EXPECT_TRUE(Face::create(morphing(4, 1, {{0, {0, 1, 0}}})));
}

TEST(Face, MeshesAndChannelsOfALoadedModel) {
    const Loaded l;
    const auto face = Face::create(l.model);
    ASSERT_TRUE(face);
    ASSERT_EQ(face->meshes.size(), 2u);
    EXPECT_EQ(face->meshes[0].first, 0u);
    EXPECT_EQ(face->meshes[1].first, 1u);
    EXPECT_EQ(face->meshes[0].second.positions.size(), 500u);
    // The runs follow one another: Jaw takes morphs 0 to 2, so Brow starts at 0 + 3 and takes 3
    // and 4.
    EXPECT_EQ(face->channels, (std::vector<Channel>{{"Jaw", 0, 3}, {"Brow", 3, 2}}));
    EXPECT_TRUE(face->rest);
}

TEST(Face, ChannelNamesOffsetsAndTheTopOfTheRange) {
    Face f;
    // JAW with offset 2 gives 10 + 2 = 12, while offset 3 equals the first Jaw's count and gives
    // none. Top with offset 2 is below its count of 5, but 65536 would wrap to 0 in 16 bits.
    f.channels = {{"Jaw", 10, 3}, {"Jaw", 20, 9}, {"Top", 65534, 5}};
    struct Case {
        const char* name;
        std::uint16_t offset;
        std::optional<std::uint16_t> number;
    } cases[] = {
        {"JAW", 2, 12}, {"jaw", 0, 10}, {"jaw", 3, {}},  // the later "Jaw" is not consulted
        {"Ja", 0, {}},  {"Jaws", 0, {}}, {"Top", 1, 65535}, {"Top", 2, {}},  // past 65535 no number
    };
    for (const Case& c : cases) EXPECT_EQ(f.channel(c.name, c.offset), c.number) << c.name << " " << c.offset;
}

// The list reaches as far as the highest morph set, 3 + 1 = 4 for Brow, so it has five entries;
// morphs 1 and 3 in between hold 0.
TEST(Face, WeightsFromTheMorphTracks) {
    const Loaded l;
    const auto face = Face::create(l.model);
    ASSERT_TRUE(face);
    const auto bytes = zvk_testing::flyer_data::animation_set_bytes();
    const auto set = zvk_formats::fas::Fas::parse(bytes);
    ASSERT_TRUE(set);
    const auto clips = zvk_anim::Clip::decode_all(*set, nullptr);
    ASSERT_TRUE(clips);
    const auto talk = std::find_if(clips->begin(), clips->end(), [](const auto& c) { return c.name == "face_talk"; });
    ASSERT_NE(talk, clips->end());
    // Jaw 0 and 2 are morphs 0 and 2, Brow 1 is morph 4; the head has no
    // channel and bone 9 is past the skeleton.
    EXPECT_EQ(face->weights(talk->morph_tracks, l.model.skeleton->skeleton, 0.0f),
              (Weights{0.5f, 0, 1, 0, 1}));
}

TEST(Face, PositionsAddWeightedMorphsToTheRestCopy) {
    // Vertex 7 moves by 2 * 0.5 = 1 in y. The entry for vertex 10000 lies past the 500 vertices
    // and must be skipped, not written.
    const auto face = Face::create(morphing(500, 1, {{7, {0, 2, 0}}, {10000, {5, 5, 5}}}));
    ASSERT_TRUE(face);
    const auto moved = face->positions(0, {0, 0.5f});
    ASSERT_EQ(moved.size(), 500u);
    EXPECT_EQ(moved[7], (model::Vec3{0, 1, 0}));
    // Every call starts from the rest copy.
    EXPECT_EQ(face->positions(0, {0, 0.5f}), moved);
    EXPECT_EQ(face->positions(0, {0, 0}), face->meshes[0].second.positions);
    // A NaN weight has to count as no weight: added in, it would make the position NaN, which
    // compares unequal even to itself.
    EXPECT_EQ(face->positions(0, {0, std::nanf("")}), face->meshes[0].second.positions);
    EXPECT_EQ(face->positions(0, {1}), face->meshes[0].second.positions);  // morph 1 past the list
}

}  // namespace
}  // namespace zvk_game::face
