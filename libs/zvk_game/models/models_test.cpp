/*
 * Runs the model loader on a temporary game directory with packs beside it and checks both the
 * model and the log, mostly as exact text. The disc holds a skinned "face" but no "none", so the
 * same pack bytes take the skinned path under one name and the static path under the other. Mesh
 * counts tell the sources apart: the disc's face has two, the tidy replacement one.
 */
#include "zvk_game/models/models.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "testing/flyer_data.hpp"
#include "testing/glb_writer.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_game::models {
namespace {

namespace tg = zvk_testing::glb;
using tg::Json;

// A skinned model whose joints are bones of the disc's skeleton.
std::vector<std::uint8_t> clean_glb() {
    // The rename gives the joint a bone to match. The untidy file leaves the sample's joint name
    // as it is, and the loader reports it there as "arm".
    tg::Writer w = tg::sample_model();
    w.doc["nodes"][1]["name"] = "spine";
    return w.finish();
}

// Joints without a bone, a material without a picture, a target not named morphNN.
std::vector<std::uint8_t> untidy_glb() {
    // Yields one entry for each of the three lists the loader reports: the joint, the material and
    // the target.
    tg::Writer w = tg::sample_model();
    w.doc["meshes"][0]["extras"]["targetNames"] = Json::array({"Smile"});
    const auto bare = w.material("bare", std::nullopt);
    // A single triangle with positions only, which puts the bare material to use in the first
    // mesh.
    Json p{{"attributes", {{"POSITION", w.accessor({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")}}}, {"material", bare}};
    w.doc["meshes"][0]["primitives"].push_back(p);
    return w.finish();
}

// The Vfs is rooted at "data" while packs are written beside that directory, so a disc lookup
// cannot find a pack's file by accident.
struct Scene {
    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    zvk_packs::Stack stack;
    std::ostringstream log;

    Scene() {
        dir.write("data/chars/face.fpm", zvk_testing::flyer_data::face_model_bytes());
        dir.write("data/chars/face.skl", zvk_testing::flyer_data::skeleton_bytes());
        auto opened = zvk_assets::vfs::Vfs::open(dir.path() / "data");
        EXPECT_TRUE(opened);
        vfs = std::move(*opened);
    }
    // A pack above the ones added before it... unless `bottom`.
    std::string replace(const std::string& pack, const std::string& model, const std::vector<std::uint8_t>& bytes) {
        // A pack keeps its replacement under "models/", at the disc name with ".glb" in place of
        // the old extension: "chars/face.fpm" is looked up as "models/chars/face.glb".
        const auto path = dir.write(pack + "/models/chars/" + model + ".glb", bytes);
        zvk_packs::Pack p;
        p.dir = dir.path() / pack;
        // The first pack in the list ranks highest, so one appended here ranks below those already
        // present. Each call appends an entry, even for a directory that is already listed.
        stack.packs.push_back(p);
        return path.string();
    }
    zvk_core::Result<zvk_assets::model::Model, std::string> load(const std::string& name) {
        // Emptied first, so that the log holds the lines of the latest load alone.
        log.str("");
        return models::load(*vfs, {}, name, stack, log);
    }
};

TEST(Models, WithoutAReplacementTheDiscResultComesBack) {
    Scene s;
    const auto disc = s.load("chars/face.fpm");
    ASSERT_TRUE(disc) << disc.error();
    EXPECT_EQ(disc->meshes.size(), 2u);
    EXPECT_TRUE(disc->skeleton);
    const auto missing = s.load("chars/none.fpm");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("chars/none.fpm"), std::string::npos) << missing.error();
    // Covers the failed load only, since the log was cleared before it: a missing model is told
    // through the error, not the log.
    EXPECT_EQ(s.log.str(), "");
}

TEST(Models, ACleanReplacementRidesTheDiscSkeletonOrStandsAlone) {
    Scene s;
    // Both calls name the same directory, so the stack gets two equal entries; one is enough to
    // find both files.
    const std::string face = s.replace("top", "face", clean_glb());
    const std::string none = s.replace("top", "none", clean_glb());
    s.stack.packs.pop_back();  // one pack, two files

    const auto skinned = s.load("chars/face.fpm");
    ASSERT_TRUE(skinned) << skinned.error();
    EXPECT_EQ(s.log.str(), "chars/face.fpm: " + face + " (on the original's skeleton)\n");
    EXPECT_EQ(skinned->meshes.size(), 1u);
    ASSERT_TRUE(skinned->skeleton);

    const auto scenery = s.load("chars/none.fpm");
    ASSERT_TRUE(scenery) << scenery.error();
    EXPECT_EQ(s.log.str(), "chars/none.fpm: " + none + " (static)\n");
    EXPECT_FALSE(scenery->skeleton);
}

TEST(Models, ADamagedReplacementFallsBackToTheDisc) {
    Scene s;
    // Four bytes cannot even hold the twelve-byte header of a GLB, so the load must fail.
    const std::string face = s.replace("top", "face", {1, 2, 3, 4});
    const auto loaded = s.load("chars/face.fpm");
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->meshes.size(), 2u);  // the disc's
    const std::string line = s.log.str();
    // rfind with position 0 tests for a prefix; the error text between the path and the closing
    // words is left open.
    EXPECT_EQ(line.rfind(face + ": ", 0), 0u) << line;
    EXPECT_NE(line.find("; the game's model is drawn\n"), std::string::npos) << line;

    // Neither loads: the disc's error after the replacement's line.
    s.replace("top", "none", {1, 2, 3, 4});
    const auto neither = s.load("chars/none.fpm");
    ASSERT_FALSE(neither);
    EXPECT_NE(neither.error().find("chars/none.fpm"), std::string::npos);
    EXPECT_NE(s.log.str().find("; the game's model is drawn\n"), std::string::npos);
}

TEST(Models, TheTopPackWinsAndTheReportIsTold) {
    Scene s;
    // Comparing the whole log also fixes the order of the lines: the source first, then joints,
    // materials and morph targets.
    const std::string top = s.replace("top", "face", untidy_glb());
    const std::string below = s.replace("below", "face", clean_glb());
    const auto loaded = s.load("chars/face.fpm");
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(s.log.str(), "chars/face.fpm: " + top + " (on the original's skeleton)\n" + top +
                               ": joints with no bone of that name (their vertices ride the root): arm\n" + top +
                               ": material bare has no texture: not drawn\n" + top +
                               ": morph targets not named morphNN (the weight channel) are left out: Smile\n");
    // Reversing the list puts the tidy pack first. Its path is now logged, and no finding of the
    // other pack may appear.
    std::reverse(s.stack.packs.begin(), s.stack.packs.end());
    ASSERT_TRUE(s.load("chars/face.fpm"));
    EXPECT_EQ(s.log.str(), "chars/face.fpm: " + below + " (on the original's skeleton)\n");
}

}  // namespace
}  // namespace zvk_game::models
