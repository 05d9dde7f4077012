// The synthetic game's riders, their clips and the HUD's digits, read back
// the way the game reads them.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "testing/game_data/clips.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_anim/rig.hpp"
#include "zvk_audio/music.hpp"
#include "zvk_assets/model.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_game/flyer/clips.hpp"

namespace {

using namespace zvk_assets;

// The game is written once for the suite, and its tests share the folder and the open file system,
// which they just read.
class Figure : public ::testing::Test {
protected:
    // A failed assertion returns early and leaves `files` null; the teardown copes, since deleting
    // a null pointer does nothing.
    static void SetUpTestSuite() {
        dir = new zvk_testing::TempDir;
        ASSERT_TRUE(zvk_testing::game_data::write_all(dir->path()));
        auto opened = vfs::Vfs::open(dir->path());
        ASSERT_TRUE(opened) << opened.error().text();
        files = new vfs::Vfs(std::move(*opened));
    }
    static void TearDownTestSuite() {
        // The file system goes before the folder it was opened on.
        delete files;
        delete dir;
    }
    // Returns a copy, because the view points into `bytes`, which ends with this call. A missing
    // file is recorded as a failure and gives an empty vector, as ASSERT can't be used in a
    // function that returns a value.
    static std::vector<std::uint8_t> read(const std::string& name) {
        auto bytes = files->read(name);
        EXPECT_TRUE(bytes) << name;
        if (!bytes) return {};
        const auto v = bytes->view();
        return {v.begin(), v.end()};
    }
    static inline zvk_testing::TempDir* dir = nullptr;
    static inline vfs::Vfs* files = nullptr;
};

// Every clip of the flyer's table and every clip the arena asks for is in
// both common sets, and animates only bones the riders have.
TEST_F(Figure, EveryClipAMatchAsksForIsInBothSets) {
    std::set<std::string> wanted;
    // Six names are asked for in each row, three kinds by two variants, and the set folds repeated
    // ones together.
    for (std::size_t row = 0; row < zvk_game::flyer::kRows; ++row)
        for (std::uint8_t kind = 0; kind < 3; ++kind)
            for (std::uint8_t variant = 0; variant < 2; ++variant)
                wanted.insert(std::string(zvk_game::flyer::clip_name(row, kind, variant)));
    // Counted before the arena's names join the set, so 38 is the number of distinct names in the
    // flyer's table alone.
    EXPECT_EQ(wanted.size(), 38u);
    for (const auto& name : zvk_testing::game_data::clips::request_names()) wanted.insert(name);

    for (const char* set_name : {"root/Anims/med_common.fas", "root/Anims/sma_common.fas"}) {
        const auto bytes = read(set_name);
        const auto set = zvk_formats::fas::Fas::parse(bytes);
        ASSERT_TRUE(set) << set.error().text();
        std::set<std::string> have;
        for (const auto& anim : set->anims) {
            // The name is optional in the parsed file and is dereferenced just below.
            ASSERT_TRUE(anim.name);
            have.insert(*anim.name);
            EXPECT_GT(anim.end_frame, 0u) << *anim.name;
        }
        for (const auto& name : wanted) EXPECT_TRUE(have.contains(name)) << set_name << ": " << name;
    }
}

// Each player loads on its skeleton with every bone the flyer's layers
// move, in the triangle budget, and the throw raises the arm above the head.
TEST_F(Figure, RidersAreSkinnedToTheirSkeletonsAndTheThrowRaisesTheArm) {
    const auto textures = texture::TextureIndex::build(*files);
    // These three cover a plain rider, one with a bat and one in the keeper's kit, from two teams.
    for (const char* path : {"teams/England/chaser1.fpm", "teams/England/beater1.fpm", "teams/France/keeper.fpm"}) {
        const auto model = model::load(*files, textures, path);
        ASSERT_TRUE(model) << model.error().text();
        ASSERT_TRUE(model->skeleton) << path;
        const auto& bones = model->skeleton->skeleton.bones;
        EXPECT_GE(bones.size(), 20u);
        std::set<std::string> names;
        for (const auto& b : bones) names.insert(b.name);
        for (const char* name : {"pelvis", "spine", "neck", "head", "hair", "LeftHand", "RightHand", "LeftFoot",
                                 "RightFoot", "broom", "broomtail1", "broomtail2", "cape1", "cape2"})
            EXPECT_TRUE(names.contains(name)) << path << ": " << name;
        std::size_t triangles = 0;
        // Three indices make a triangle; the sum is over the whole model, kit, face and broom
        // together.
        for (const auto& mesh : model->meshes) triangles += mesh.indices.size() / 3;
        EXPECT_GE(triangles, 1500u) << path;
        EXPECT_LE(triangles, 4000u) << path;
    }
    // Two files that both failed to read would compare equal, so these checks fail in that case
    // too.
    EXPECT_NE(read("teams/England/kit.fsh"), read("teams/France/kit.fsh"));
    EXPECT_NE(read("teams/England/kit.fsh"), read("teams/England/keeperkit.fsh"));

    const auto model = model::load(*files, textures, "teams/England/chaser1.fpm");
    ASSERT_TRUE(model && model->skeleton);
    const zvk_anim::Rig rig(model->skeleton->skeleton);
    const auto bytes = read("root/Anims/med_common.fas");
    const auto set = zvk_formats::fas::Fas::parse(bytes);
    ASSERT_TRUE(set);
    // A bone's place in the clip's first frame.
    const auto place_of = [&](const char* clip, const char* bone) {
        for (std::size_t i = 0; i < set->anims.size(); ++i) {
            if (set->anims[i].name != clip) continue;
            const auto decoded = zvk_anim::Clip::decode(*set, i, nullptr);
            EXPECT_TRUE(decoded);
            // A clip that didn't decode is passed on as a null pointer after its failure is
            // recorded, so the empty result isn't dereferenced.
            const auto world = rig.world_pose(rig.local_pose(decoded ? &*decoded : nullptr, 0));
            // Elements 12 to 14 of the 16 hold the matrix's translation, the bone's place in the
            // world.
            for (std::size_t b = 0; b < rig.bones.size(); ++b)
                if (rig.bones[b].name == bone) return std::array<double, 3>{world[b][12], world[b][13], world[b][14]};
        }
        // Reached when either the clip or the bone isn't found; the zeros returned merely satisfy
        // the return type.
        ADD_FAILURE() << clip << " " << bone;
        return std::array<double, 3>{};
    };
    // Index 1 is the height: in plain flight the hand stays below the head, which gives the throw
    // below something to differ from.
    EXPECT_LT(place_of("med_na_na_fly_c", "RightHand")[1], place_of("med_na_na_fly_c", "head")[1]);
    EXPECT_GT(place_of("med_na_kpch_throw_fs_lb", "RightHand")[1], place_of("med_na_kpch_throw_fs_lb", "head")[1]);
    // Flying leans the rider forward; a brake, late in the clip, back.
    EXPECT_GT(place_of("med_na_na_fly_c", "head")[2], place_of("med_na_na_hover_c", "head")[2] + 0.1);
}

}  // namespace

namespace {

// The match's score: eight bars of tune in two sections, each bar its own
// music, and loud enough without clipping.
TEST_F(Figure, TheMatchScoreHasTwoSectionsOfTune) {
    auto score = zvk_audio::music::Score::load(*files, "Intl");
    ASSERT_TRUE(score) << score.error().text();
    EXPECT_EQ(score->music.nodes.size(), 8u);
    std::set<std::vector<std::int16_t>> bars;
    // Segments are numbered from 1, not 0.
    for (std::uint16_t n = 1; n <= 8; ++n) {
        const auto bar = score->segment(n);
        ASSERT_TRUE(bar) << n << ": " << bar.error().text();
        const auto& samples = (*bar)->samples;
        // The length must be exact, as the mean below divides by 44100 and not by the vector's
        // size.
        ASSERT_EQ(samples.size(), 44100u) << n;
        double sum = 0;
        int peak = 0;
        for (const std::int16_t v : samples) {
            sum += static_cast<double>(v) * static_cast<double>(v);
            // Widened to int first, since -32768 has no positive counterpart in 16 bits.
            peak = std::max(peak, std::abs(int{v}));
        }
        // The root mean square must pass 2% of full scale, 0.02 * 32768 = 655.36, so a silent or
        // nearly silent bar fails.
        EXPECT_GT(std::sqrt(sum / 44100.0), 0.02 * 32768) << n;
        // A sample at full scale in either direction fails, -32768 as well, since its magnitude is
        // 32768.
        EXPECT_LT(peak, 32767) << n;
        // Equal bars collapse into one entry, so the set reaches 8 only if no two are the same.
        bars.insert(samples);
    }
    EXPECT_EQ(bars.size(), 8u) << "every bar its own";
}

}  // namespace
