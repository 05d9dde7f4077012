// The face and the flyer drawn on the GPU: morphs reach the uploaded model
// (and only when they change), the viewer's scene poses its face, and a
// flyer's pose skins a model. The pictures are PNGs in golden/ that a
// reviewer opens; ZVK_GOLDEN=write redraws them.

#include <sstream>

#include <gtest/gtest.h>

#include "testing/flyer_data.hpp"
#include "testing/model_builder.hpp"
#include "testing/render_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_anim/rig.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_game/flyer/flyer.hpp"
#include "zvk_game/models/face.hpp"
#include "zvk_game/tools/framing.hpp"
#include "zvk_game/tools/scene.hpp"
#include "zvk_render/offscreen.hpp"

namespace {

namespace model = zvk_assets::model;
namespace models = zvk_testing::models;
using zvk_render::testing::match_golden;

// Gives each test a renderer, a small square target and a Vfs over a directory that holds just a
// README. A test that needs game files writes them and puts a new Vfs into `data`, which upload
// reads at the time of the call.
class FaceAndFlyerGpu : public zvk_render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the lines below would go on without a working device.
        if (HasFatalFailure()) return;
        dir.write("README", std::string_view("no data"));
        auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
        ASSERT_TRUE(vfs) << vfs.error().text();
        data = std::move(*vfs);
        make_renderer();
        target = zvk_render::Offscreen::create(device, kSize, kSize);
    }
    void TearDown() override {
        // The target was created from the base fixture's device, so it has to go before the base
        // tears down. Left to the destructor, it would outlive TearDown.
        target.reset();
        RenderTest::TearDown();
    }

    // A failed upload is recorded and an empty model returned, so the calling test carries on
    // instead of reading a missing value.
    zvk_render::GpuModel upload(const model::Model& m) {
        auto uploaded = renderer->upload_model(gpu, *data, m);
        EXPECT_TRUE(uploaded) << uploaded.error();
        return uploaded ? std::move(*uploaded) : zvk_render::GpuModel{};
    }
    std::vector<std::uint8_t> picture(const zvk_render::GpuModel& m, const zvk_render::Camera& camera) {
        const zvk_render::GpuModel* list[] = {&m};
        target->render(gpu, *renderer, camera, list);
        auto bytes = target->read_rgba(gpu);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }
    void expect_golden(const std::string& name, const std::vector<std::uint8_t>& rgba) {
        // match_golden gives a text only when something is wrong. ADD_FAILURE is not fatal, so a
        // test with two pictures still checks the second.
        if (const auto problem = match_golden(name, kSize, kSize, rgba)) ADD_FAILURE() << *problem;
    }

    static constexpr std::uint32_t kSize = 64;
    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> data;
    std::optional<zvk_render::Offscreen> target;
};

TEST_F(FaceAndFlyerGpu, FaceUploadsOnlyWhatChangesAndDrawsItsMorph) {
    // A mouth whose morph 0 drops its lower edge by 0.8.
    model::Mesh mouth = models::quad(-1, -0.2f, 1, 0.2f, 0, 0, true, models::RGBA{200, 60, 60, 255});
    // Only the lower edge, at y = -0.2, gets a delta; at weight 1 it lands at -0.2 - 0.8 = -1.
    for (std::uint32_t v = 0; v < mouth.positions.size(); ++v) {
        if (mouth.positions[v][1] < 0) mouth.morphs[0].push_back({v, {0, -0.8f, 0}});
    }
    // Each vertex rides bone 0, so the skeleton that Face needs is there while the morph alone
    // changes the shape.
    mouth.joints = std::vector<std::uint16_t>(mouth.positions.size(), 0);
    const model::Model m = models::model("mouth", {models::old_material("lip", {})}, {mouth}, 1);
    auto uploaded = upload(m);
    auto face = zvk_game::face::Face::create(m);
    ASSERT_TRUE(face);
    // Ten units away, a half angle with tangent 0.2 spans 10 * 0.2 = 2 units to each side of the
    // centre, so the lip dropped to y = -1 stays in the picture.
    const zvk_render::Camera camera{{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 2 * std::atan(0.2f), 1.0f, 100.0f};

    const auto rest = picture(uploaded, camera);
    // A zero weight and an empty list both mean rest, which the uploaded model already shows, so
    // no mesh is written.
    EXPECT_EQ(face->apply(gpu, *renderer, uploaded, {0}), 0u);
    EXPECT_EQ(face->apply(gpu, *renderer, uploaded, {}), 0u);
    EXPECT_EQ(face->apply(gpu, *renderer, uploaded, {1}), 1u);
    const auto open = picture(uploaded, camera);
    EXPECT_NE(open, rest);
    // The uploaded model still holds the open mouth, so going back to rest takes one write; after
    // it the picture must equal the first byte for byte.
    EXPECT_EQ(face->apply(gpu, *renderer, uploaded, {0}), 1u);
    EXPECT_EQ(picture(uploaded, camera), rest);
    // At rest again, a list whose only nonzero entry is a negative weight for morph 1, which the
    // mouth does not carry, writes nothing.
    EXPECT_EQ(face->apply(gpu, *renderer, uploaded, {0, -1}), 0u);
    expect_golden("face_weight_0", rest);
    expect_golden("face_weight_1", open);
}

TEST_F(FaceAndFlyerGpu, TheViewersScenePosesItsFace) {
    // The talking clip's first frame lifts the small quad's first corner
    // by half a unit in z (morph 0 at 0.5); without the face it stays.
    dir.write("chars/face.fpm", zvk_testing::flyer_data::face_model_bytes());
    dir.write("chars/face.skl", zvk_testing::flyer_data::skeleton_bytes());
    dir.write("chars/face.fas", zvk_testing::flyer_data::animation_set_bytes());
    // The fixture's Vfs was opened before these files were written, so a new one takes its place.
    auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    data = std::move(*vfs);
    zvk_game::Args args;
    args.words = {"chars/face.fpm"};
    args.anim = "chars/face.fas";
    args.clip = "face_talk";
    std::ostringstream log;
    auto scene = zvk_game::Scene::read(*data, args, log);
    ASSERT_TRUE(scene) << scene.error();
    ASSERT_TRUE(scene->face);
    // Drawn from both sides, so that the strips' winding cannot hide them.
    for (auto& mesh : scene->models[0].meshes) mesh.two_sided = true;
    // Framed once from the model's bounds and used for both pictures, so a difference cannot come
    // from the camera.
    const zvk_render::Camera camera = zvk_game::frame(scene->models[0].bounds(), zvk_game::Orbit{});

    // Uploads the model afresh on each call. Reusing one upload would carry the morphed positions
    // of the first picture into the second.
    const auto posed = [&] {
        std::vector<zvk_render::GpuModel> uploaded;
        uploaded.push_back(upload(scene->models[0]));
        scene->pose(*renderer, gpu, uploaded, 0.0);
        return picture(uploaded[0], camera);
    };
    const auto talking = posed();
    // Only the face is dropped between the two pictures; the clip, the time and the camera stay
    // the same, so any difference is the morph's.
    scene->face.reset();
    const auto still = posed();
    EXPECT_NE(talking, still);
}

TEST_F(FaceAndFlyerGpu, AFlyerHoversAndBrakes) {
    const auto skeleton = zvk_formats::skl::Skeleton::parse(zvk_testing::flyer_data::skeleton_bytes());
    ASSERT_TRUE(skeleton);
    const zvk_anim::Rig rig(*skeleton);
    // A broom on the root and a rider on the spine (bone 1, at y = 1).
    model::Mesh broom = models::quad(-1.5f, -0.1f, 1.5f, 0.1f, 0, 0, true, models::RGBA{150, 100, 40, 255});
    broom.joints = std::vector<std::uint16_t>(broom.positions.size(), 0);
    model::Mesh rider = models::quad(-0.3f, 1.0f, 0.3f, 2.4f, -0.1f, 0, true, models::RGBA{40, 60, 200, 255});
    rider.joints = std::vector<std::uint16_t>(rider.positions.size(), 1);
    model::Model m = models::model("flyer", {models::old_material("robe", {})}, {broom, rider}, 0);
    // The model takes the very skeleton the rig was built from, so that the meshes' joint numbers
    // and the rig's skin matrices mean the same bones. This comes before the upload, which reads
    // the model.
    m.skeleton->skeleton = *skeleton;
    auto uploaded = upload(m);

    const auto set_bytes = zvk_testing::flyer_data::animation_set_bytes();
    const auto set = zvk_formats::fas::Fas::parse(set_bytes);
    ASSERT_TRUE(set);
    auto clips = zvk_anim::control::decode_set(*set, nullptr, nullptr);
    ASSERT_TRUE(clips);
    const zvk_game::flyer::Tunings tunings;
    zvk_game::flyer::Flyer f(*clips, rig.bind_pose(), 0, tunings);
    zvk_game::flyer::Triggers triggers;
    // Here the view spans 10 * 0.25 = 2.5 units around y = 1, from -1.5 to 3.5, which leaves room
    // for the rider's top at 2.4.
    const zvk_render::Camera camera{{0, 1, -10}, {0, 1, 0}, {0, 1, 0}, 2 * std::atan(0.25f), 1.0f, 100.0f};
    // Takes the flyer's current pose through the rig, from local to world to skin matrices, and
    // sets it on the one uploaded model. Each picture therefore shows the state left by the latest
    // update.
    const auto posed = [&] {
        renderer->set_pose(gpu, uploaded, rig.skin_matrices(rig.world_pose(rig.pose_local(*f.control.pose))));
        return picture(uploaded, camera);
    };

    const zvk_game::flyer::Vec3d forward{1, 0, 0}, side{0, 0, -1};
    f.tick({20, 0, 0}, side, forward, false, false, tunings);
    f.update(tunings, triggers, 1.0f / 24);
    const auto hover = posed();
    // The first tick had 20 along the forward axis; this one has half of that, and the motion must
    // then read as braking.
    f.tick({10, 0, 0}, side, forward, false, false, tunings);
    ASSERT_EQ(f.motion, zvk_game::flyer::kBraking);
    // Eight steps of 1/24 s make a third of a second. The weight checked below must then lie
    // between 0.3 and 1, so the second picture shows an unfinished blend and not a pure pose.
    for (int i = 0; i < 8; ++i) f.update(tunings, triggers, 1.0f / 24);
    const float weight = f.control.slots[4].weight;
    EXPECT_GT(weight, 0.3f);
    EXPECT_LT(weight, 1.0f);
    const auto braking = posed();
    EXPECT_NE(hover, braking);
    expect_golden("flyer_hover", hover);
    expect_golden("flyer_mid_brake", braking);
}

}  // namespace
