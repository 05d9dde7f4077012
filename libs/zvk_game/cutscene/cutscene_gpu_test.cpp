// Cutscenes loaded on the software GPU driver: the synthetic game data's
// "testcs" posed and drawn (golden/cutscene_testcs.png, for a reviewer;
// ZVK_GOLDEN=write redraws it), and the loader's rules on small folders.

#include <cmath>

#include <gtest/gtest.h>

#include "testing/cutscene_writer.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/render_fixture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/skl_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/cutscene/cutscene.hpp"
#include "zvk_render/offscreen.hpp"

namespace {

namespace cs = zvk_game::cutscene;
namespace writer = zvk_testing::cutscene;
using zvk_testing::CsBlock;

// Gives each test a renderer and an empty folder. A test writes its files, calls `open`, then
// `load`; `load` dereferences `vfs` and so must come after a successful `open`.
class CutsceneGpu : public zvk_render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A failed ASSERT in the base class returns only from the base's `SetUp`, so the failure
        // has to be checked here before a renderer is made.
        if (HasFatalFailure()) return;
        make_renderer();
    }
    // Returns void because ASSERT_TRUE can only leave a void function.
    void open(const std::filesystem::path& root) {
        auto opened = zvk_assets::vfs::Vfs::open(root);
        ASSERT_TRUE(opened) << opened.error().text();
        vfs.emplace(std::move(*opened));
    }
    // The team folders are fixed: Carrow is the first team and Vask the other, so a test decides
    // which players exist by which of the two it writes.
    zvk_core::Result<cs::Cutscene, std::string> load(const std::string& name, const cs::Cast& cast = {}) {
        return cs::Cutscene::load(gpu, *renderer, *vfs, name, {"Carrow", "Vask"}, cast);
    }
    void write(const writer::Files& files) {
        for (const auto& [name, bytes] : files) dir.write(name, bytes);
    }

    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> vfs;
};

// Points into the cutscene's own list, so it holds only while the cutscene lives and its actors
// are not changed. Names compare with their case, and null means no such actor.
const cs::Actor* actor_named(const cs::Cutscene& c, std::string_view name) {
    for (const auto& a : c.actors) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

TEST_F(CutsceneGpu, TestcsFromTheGameDataPosesDrawsAndLogs) {
    const auto written = zvk_testing::game_data::write_all(dir.path());
    ASSERT_TRUE(written) << written.error();
    open(dir.path());
    zvk_testing::ScopedEnv env;
    // Set before the load, which reads the variable and writes its summary to stderr; the capture
    // covers just that call.
    env.set("ZVK_CS_LOG", "1");
    ::testing::internal::CaptureStderr();
    // Mixed case on purpose: the files are looked up in lower case, while the name and the
    // problems keep the caller's spelling.
    auto loaded = load("TestCS");
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << loaded.error();
    cs::Cutscene& c = *loaded;

    EXPECT_EQ(c.name, "TestCS");
    // The empty brackets hold the actor's CHARACTER_TYPE, which is empty here.
    EXPECT_EQ(c.problems, std::vector<std::string>{"TestCS: Trophy () has no model"});
    ASSERT_EQ(c.shots.size(), 1u);
    EXPECT_EQ(c.shots[0].cut, -1.0);
    EXPECT_EQ(c.shots[0].lens_mm, 35.0);
    ASSERT_EQ(c.actors.size(), 5u);
    EXPECT_EQ(c.slow_motion, (std::vector<cs::Segment>{{1, 1.5, 0.5}}));
    // 60 frames at 24 fps are 2.5 s.
    EXPECT_DOUBLE_EQ(c.length, 2.5);
    // The half second of slow motion at rate 0.5 takes a whole second of wall time, so 2.5 s
    // become 3.
    EXPECT_NEAR(c.played_length(), 3.0, 1e-12);
    std::vector<std::string> events;
    for (const auto& e : c.events) events.push_back(e.actor + " " + e.name);
    // Ordered by time, not by actor. The Trophy's fanfare is among them although the Trophy has no
    // model.
    EXPECT_EQ(events, (std::vector<std::string>{"Scorer ON_AUDIO_UENG_CHEER", "Scorer ON_AUDIO_CROWD_ROAR",
                                                "TEAM1_CHASER2 ON_AUDIO_CROWDCUT_CROWD01", "Scorer CS_SUBT_GOAL",
                                                "Trophy ON_AUDIO_FANFARE", "TEAM1_CHASER2 ON_AUDIO_CROWDCUT_CROWD01",
                                                "Lobbet ON_AUDIO_BALL_BOUNCE", "Scorer ON_AUDIO_SPEECH_TBW01WINBRK"}));

    EXPECT_NE(log.find("  shot testcs_cam_orbit from -1.00 s, 35 mm, 60 frames at 24 fps\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  event 0.00 s Scorer ON_AUDIO_CROWD_ROAR\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  event 1.25 s Lobbet ON_AUDIO_BALL_BOUNCE\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  slow motion 1.00-1.50 s at 0.5\n"), std::string::npos) << log;

    const cs::Actor* lobbet = actor_named(c, "Lobbet");
    ASSERT_TRUE(lobbet);
    EXPECT_TRUE(lobbet->follows_node);
    EXPECT_EQ(lobbet->node, 1u);  // the last bone: the script names none
    const cs::Matrix placement = c.anchor(cs::anchor::Toward{{0, 0, 0}, {0, 0, 10}});
    // Inside the slow motion, where wall and cutscene time differ: 1 + 0.6 × 0.5 = 1.3 s of
    // cutscene time.
    const double t = 1.6;
    const auto camera = c.frame(gpu, *renderer, placement, t);
    ASSERT_TRUE(camera);
    const double time = c.time_of(t);
    // The expected matrix is worked out from the rig and clip at cutscene time, apart from
    // `frame`: the bone's world matrix first, then the placement.
    const auto bone = lobbet->rig.world_pose(lobbet->rig.local_pose(&lobbet->clip, cs::clip_frame(lobbet->clip, time)));
    const auto expected = zvk_formats::skl::matmul(bone[1], placement);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(lobbet->model.placement[i], expected[i], 1e-5) << i;
    for (const auto& a : c.actors) {
        // An actor that follows a node has a single world matrix and no skin to check.
        if (a.follows_node) continue;
        EXPECT_EQ(cs::pose_of(a, placement, time).skin.size(), a.rig.bones.size()) << a.name;
        EXPECT_TRUE(a.model.skinned) << a.name;
    }
    // The field of view follows from the lens: 2 × atan(12 / 35) is about 0.66 radians, or 37.9
    // degrees.
    EXPECT_NEAR(camera->fov_y, 2 * std::atan(12.0 / 35.0), 1e-6);

    constexpr std::uint32_t kWidth = 160, kHeight = 90;
    auto target = zvk_render::Offscreen::create(device, kWidth, kHeight);
    // The pointers lead into `c.actors`, which must not change until the drawing is done.
    std::vector<const zvk_render::GpuModel*> models;
    for (const auto& a : c.actors) models.push_back(&a.model);
    target.render(gpu, *renderer, *camera, models);
    const auto rgba = target.read_rgba(gpu);
    ASSERT_TRUE(rgba) << rgba.error();
    if (const auto problem = zvk_render::testing::match_golden("cutscene_testcs", kWidth, kHeight, *rgba))
        ADD_FAILURE() << *problem;
}

// A small folder: a camera set, a body set on a skeleton of three bones
// whose "tail" the players' models lack, and a prop set.
writer::Folder small(std::vector<CsBlock> script) {
    writer::Folder f;
    f.name = "small";
    f.script = std::move(script);
    zvk_testing::fas::Set cam;
    cam.anims.push_back(writer::moving("cam_a", 24, {0, 0, -5}, {0, 0, -4}, 0, 2));
    cam.anims.push_back(writer::moving("cam_b", 48, {1, 0, -5}, {1, 0, -4}, 0, 2));
    zvk_testing::fas::Set body;
    body.anims.push_back(writer::moving("walk", 72, {0, 0, 0}, {1, 0, 0}, 0.5f, 3));
    auto tail = writer::moving("wag", 24, {0, 0, 0}, {0, 0, 0}, 0, 3);
    tail.masks = {};
    // Rotations of "spine" (1), then "tail" (2), then "root" (0).
    tail.codecs[0].keyed = {{1, {{0, 0, 100}, {0, 0, 100}}, {0, 23}, false},
                            {2, {{0, 0, 200}, {0, 0, 200}}, {0, 23}, false},
                            {0, {{0, 0, 300}, {0, 0, 300}}, {0, 23}, false}};
    body.anims.push_back(tail);
    zvk_testing::fas::Set later;
    // The same clip name in other case and in a later set, only 12 frames long, so that a test can
    // tell which of the two the loader took.
    later.anims.push_back(writer::moving("WALK", 12, {0, 0, 0}, {0, 0, 0}, 0, 3));
    // The prefixes a, b and c fix the order in which the sets are read. The part after the
    // underscore is the set key, and "med" gives actors without a character block a chaser's
    // model.
    f.sets = {{"a_cam.fas", cam, writer::chain_skeleton({"cam_root", "camera"})},
              {"b_med.fas", body, writer::chain_skeleton({"root", "spine", "tail"})},
              {"c_med.fas", later, writer::chain_skeleton({"root", "spine", "tail"})}};
    zvk_testing::btf::Btf list;
    // One lens event ends in no number and leaves cam_a at the default of 17 mm. For "walk" the ON
    // and OFF events at 1 s and 2 s make one slow-motion segment, while "fast" is no rate and
    // stays an ordinary event.
    list.lists = {writer::triggers("cam_a", {{"CS_CAM_CUT", {2}}, {"CS_CAM_LENS_x", {0}}}),
                  writer::triggers("cam_b", {{"CS_CAM_LENS_24", {0}}}),
                  writer::triggers("walk", {{"ON_AUDIO_STEP", {0.5f, 1}}, {"ON_CS_SLOWMO_0.5", {1}},
                                            {"OFF_CS_SLOWMO_0.5", {2}}, {"ON_CS_SLOWMO_fast", {2.5f}}})};
    f.triggers = {{"small.btf", list}};
    return f;
}

TEST_F(CutsceneGpu, LoadingRulesOnASmallFolder) {
    // Only the first team is written, so Ghost, a chaser of the other team, finds no model.
    write(writer::team_models("Carrow"));
    write(writer::csmodel("crate"));
    // Each role tries one rule: "Cam_B" is found despite its case, Walker and Wagger have no
    // character block, Nobody names a clip that no set holds, and Half has no ANIM_NAME.
    write(writer::write(small({
        {"CUTSCENE", "small", {}},
        writer::character("Cam", {{"CHARACTER_TYPE", "eCAMERA"}}),
        writer::character("Cam2", {{"CHARACTER_TYPE", "eCAMERA"}}),
        writer::character("Crate", {{"MODEL_NAME", "crate"}}),
        writer::character("Ghost", {{"CHARACTER_TYPE", "eCHASER"}, {"TEAMCODE_TYPE", "eOTHER_TEAM"}}),
        writer::role("Cam", "cam_a"),
        writer::role("Cam2", "Cam_B"),
        writer::role("Walker", "walk"),
        writer::role("Ghost", "walk"),
        writer::role("Wagger", "wag"),
        writer::role("Crate", "walk"),
        writer::role("Nobody", "run"),
        {"ROLE", "half", {{"CHARACTER", "Half"}}},
    })));
    open(dir.path());
    zvk_testing::ScopedEnv env;
    // This value adds the morph lines of each actor; the summary is written for it as well.
    env.set("ZVK_CS_LOG", "morph");
    ::testing::internal::CaptureStderr();
    auto loaded = load("small");
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << loaded.error();
    const cs::Cutscene& c = *loaded;
    // The players' face models carry morphs 0 to 3 on two meshes; "walk" has no morph tracks.
    EXPECT_NE(log.find("  morph Walker: channels [0, 1, 3]; tracks []\n"), std::string::npos) << log;
    EXPECT_NE(log.find("    mesh 0 level 0: [1, 3] on [\"root\"]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  slow motion 1.00-2.00 s at 0.5\n"), std::string::npos) << log;
    // In the order of the ROLE blocks. The role without an animation is passed over and leaves no
    // entry.
    EXPECT_EQ(c.problems, (std::vector<std::string>{"small: Ghost (eCHASER) has no model", "small: clip run not found"}));
    // The shot without a cut sorts first; its lens is the one number that reads.
    ASSERT_EQ(c.shots.size(), 2u);
    EXPECT_EQ(c.shots[0].clip.name, "cam_b");
    EXPECT_EQ(c.shots[0].cut, -1.0);
    EXPECT_EQ(c.shots[0].lens_mm, 24.0);
    EXPECT_EQ(c.shots[1].cut, 2.0);
    EXPECT_EQ(c.shots[1].lens_mm, 17.0);
    // A cut belongs to the new shot: just before 2 s the first is active, at exactly 2 s the
    // second.
    EXPECT_EQ(cs::active_shot(c.shots, 1.999), 0u);
    EXPECT_EQ(cs::active_shot(c.shots, 2), 1u);

    // The first set by path holds "walk": 72 frames, 3 s. The actor without
    // a model still adds its events and its segment.
    EXPECT_DOUBLE_EQ(c.length, 3.0);
    // Walker, Ghost and Crate all play "walk", and each role adds the segment again.
    EXPECT_EQ(c.slow_motion, (std::vector<cs::Segment>{{1, 2, 0.5}, {1, 2, 0.5}, {1, 2, 0.5}}));
    std::vector<std::string> events;
    for (const auto& e : c.events) events.push_back(e.actor + " " + e.name);
    // Three steps at 0.5 s, three at 1 s, then the rest at 2.5 s. At equal times the order of the
    // ROLE blocks stands, which needs a stable sort.
    EXPECT_EQ(events, (std::vector<std::string>{"Walker ON_AUDIO_STEP", "Ghost ON_AUDIO_STEP", "Crate ON_AUDIO_STEP",
                                                "Walker ON_AUDIO_STEP", "Ghost ON_AUDIO_STEP", "Crate ON_AUDIO_STEP",
                                                "Walker ON_CS_SLOWMO_fast", "Ghost ON_CS_SLOWMO_fast",
                                                "Crate ON_CS_SLOWMO_fast"}));

    const cs::Actor* walker = actor_named(c, "Walker");
    ASSERT_TRUE(walker);
    // 72 frames show that the clip came from b_med.fas and not from the 12-frame one in c_med.fas.
    EXPECT_EQ(walker->clip.end_frame, 72u);
    EXPECT_FALSE(walker->follows_node);
    // "tail" is not a bone of the model: its channel goes, the rest keep their order.
    const cs::Actor* wagger = actor_named(c, "Wagger");
    ASSERT_TRUE(wagger);
    // Spine stays ahead of root as in the file: channels are renumbered but not sorted by bone.
    ASSERT_EQ(wagger->clip.rotations.size(), 2u);
    EXPECT_EQ(wagger->clip.rotations[0].bone, 1u);
    EXPECT_EQ(wagger->clip.rotations[1].bone, 0u);
    const cs::Actor* crate = actor_named(c, "Crate");
    ASSERT_TRUE(crate);
    EXPECT_TRUE(crate->follows_node);
    // The crate has no skeleton of its own, so the node counts in the set's three bones, and
    // without a node index the last is taken.
    EXPECT_EQ(crate->node, 2u);
    EXPECT_EQ(crate->kind, "");

    // The played length stretches the segments; `frame` stops at the length,
    // and the whole played length gives every event.
    EXPECT_NEAR(c.played_length(), 6.0, 1e-12);
    EXPECT_NEAR(c.time_of(100), 3.0, 1e-12);
    EXPECT_EQ(c.events_between(-1, c.played_length()).size(), c.events.size());
}

TEST_F(CutsceneGpu, FolderFailures) {
    // The script has a character and a role with a valid clip; only the CUTSCENE block is absent,
    // and that alone ends the load.
    write(writer::write(small({writer::character("Cam", {{"CHARACTER_TYPE", "eCAMERA"}}), writer::role("Cam", "cam_a")})));
    dir.write("root/cs/broken/broken.txt", std::string_view("<CUTSCENE NAME=\"broken\">{\n}\n"));
    // The script here does have its CUTSCENE block, so the load gets as far as the trigger lists.
    // The bad one lies in a sub-folder, which shows that those are searched too and that the error
    // names the file's full path.
    dir.write("root/cs/broken/sub/x.btf", std::string_view("not a trigger list"));
    open(dir.path());
    const auto none = load("small");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "root/cs/small/small.txt: no CUTSCENE");
    const auto missing = load("absent");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("root/cs/absent/absent.txt: ")) << missing.error();
    const auto broken = load("broken");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("root/cs/broken/sub/x.btf: ")) << broken.error();
}

}  // namespace
