// Frames of a seeded match on the synthetic game data, between two of its
// ticks, on the software GPU driver.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "testing/arena_run.hpp"
#include "testing/render_fixture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/fx/vec.hpp"
#include "zvk_render/offscreen.hpp"

namespace {

using zvk_game::arena::Vec3d;
using F3 = std::array<float, 3>;

F3 to_float(const Vec3d& v) { return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])}; }
F3 translation(const zvk_render::GpuModel& model) { return {model.transform[12], model.transform[13], model.transform[14]}; }

void expect_near(const F3& got, const F3& want, float tolerance, const std::string& what) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " axis " << k;
}

class ArenaFrame : public zvk_render::testing::RenderTest {
protected:
    zvk_testing::TempDir dir;
    zvk_testing::TempDir data;
    zvk_testing::ScopedEnv env;
    std::optional<zvk_testing::ArenaRun> run;

    void SetUp() override {
        env.set("ZVK_LIBRARY", (dir.path() / "library").string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_SETTINGS", (dir.path() / "settings.ron").string());
        env.set("ZVK_MOMENTUM", std::nullopt);
        for (const char* name : {"ZVK_CAM_CLOSE", "ZVK_CAM_TEAM", "ZVK_CAM_DEBUG", "ZVK_FX_DEBUG", "ZVK_FX_TRIGGERS",
                                 "ZVK_FLYER_DEBUG", "ZVK_CAM_FRAME_LOG"})
            env.set(name, std::nullopt);
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        make_renderer();
        auto opened = zvk_testing::ArenaRun::open(data.path(), gpu, *renderer, 7);
        ASSERT_TRUE(opened) << opened.error();
        run.emplace(std::move(*opened));
        // Past the kick-off: players and ball on the move.
        run->step(96);
    }

    zvk_render::Camera frame(float alpha) { return run->frame(gpu, *renderer, alpha); }

    // A skinned Whisket's placement goes into its pose on the GPU; without
    // its rig the same placement is the model's transform, where it is read.
    void still_whisket() {
        ASSERT_TRUE(run->arena.whisket);
        run->arena.whisket->rig.reset();
    }

    // An England player: an animated flyer on the rider skeleton.
    std::size_t flying_chaser() const {
        const std::size_t p = run->match.teams[0].chasers[0];
        EXPECT_TRUE(run->arena.flyers[p] && run->arena.flyers[p]->flight);
        return p;
    }
    // France's seeker: a still model.
    std::size_t still_player() const {
        const std::size_t p = run->match.teams[1].seeker;
        EXPECT_TRUE(run->arena.flyers[p] && !run->arena.flyers[p]->rig);
        return p;
    }
};

TEST_F(ArenaFrame, AlphaZeroShowsThePreviousTickAndOneOrMoreTheLatest) {
    auto& arena = run->arena;
    auto& match = run->match;
    match.holder.reset();
    // A race well past its start: the Whisket is at its simulated place.
    match.race.emplace();
    match.race->ticks = 240;
    arena.previous.whisket = Vec3d{1, 2, 3};
    arena.snapshot.whisket = Vec3d{5, 6, 7};
    const std::size_t p = still_player();
    ASSERT_NE(arena.previous.positions[p], arena.snapshot.positions[p]) << "the player did not move in a tick";
    ASSERT_NE(arena.previous.lobbet, arena.snapshot.lobbet) << "the ball did not move in a tick";
    ASSERT_TRUE(arena.lobbet && arena.whisket && arena.rammets[0] && arena.rammets[1]);
    still_whisket();
    for (const float alpha : {0.0f, 1.0f, 1.5f}) {
        const auto& at = alpha == 0 ? arena.previous : arena.snapshot;
        const std::string what = "alpha " + std::to_string(alpha);
        frame(alpha);
        expect_near(translation(arena.flyers[p]->model), to_float(at.positions[p]), 1e-4f, what + " player");
        expect_near(translation(*arena.lobbet), to_float(at.lobbet), 1e-4f, what + " Lobbet");
        expect_near(translation(arena.whisket->model), to_float(*at.whisket), 1e-4f, what + " Whisket");
        for (std::size_t r = 0; r < 2; ++r)
            expect_near(translation(*arena.rammets[r]), to_float(at.rammets[r]), 1e-4f, what + " Rammet");
    }
    // Halfway between the ticks.
    frame(0.5f);
    expect_near(translation(arena.whisket->model), {3, 4, 5}, 1e-5f, "halfway");
}

TEST_F(ArenaFrame, AFrameEarlierThanTheLastAdvanceMovesNoAnimationBack) {
    auto& arena = run->arena;
    const std::size_t p = flying_chaser();
    const auto& flight = *arena.flyers[p]->flight;
    const auto times = [&] {
        std::vector<float> out;
        for (const auto& playing : flight.control.state.playing()) out.push_back(playing.time);
        return out;
    };
    frame(0.5f);
    const auto last = arena.last_advance;
    const auto before = times();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(flight.control.pose);
    const auto pose = *flight.control.pose;
    for (const double back : {1.0 / 48, 0.5, 3.0}) {
        arena.frame(gpu, *renderer, run->match, 0.5f, *last - back);
        EXPECT_EQ(arena.last_advance, last) << back;
        EXPECT_EQ(times(), before) << back;
        EXPECT_EQ(flight.control.pose->translations, pose.translations) << back;
        EXPECT_EQ(flight.control.pose->rotations, pose.rotations) << back;
    }
    // The next frame moves on from where the animation stood.
    frame(1.0f);
    EXPECT_GT(*arena.last_advance, *last);
    EXPECT_NE(times(), before);
}

TEST_F(ArenaFrame, TheHeldLobbetIsAtTheRightHandOrAheadOfAndAboveTheHolder) {
    auto& arena = run->arena;
    const std::size_t h = flying_chaser();
    run->match.holder = h;
    // Standing still at (10, 5, 20), facing +z, the ball with it.
    for (auto* shot : {&arena.previous, &arena.snapshot}) {
        shot->positions[h] = {10, 5, 20};
        shot->forwards[h] = {0, 0, 1};
        shot->lobbet = {10, 5, 20};
    }
    run->match.players[h].fwd = {0, 0, 1};
    // Without a bone of the hand's name the ball rides ahead of the holder.
    auto& bones = arena.flyers[h]->rig->bones;
    std::size_t hand = bones.size();
    for (std::size_t b = 0; b < bones.size(); ++b)
        if (bones[b].name == "RightHand") hand = b;
    ASSERT_LT(hand, bones.size());
    bones[hand].name = "wrist";
    frame(0.5f);
    expect_near(translation(*arena.lobbet), {10, 5.3f, 20.6f}, 1e-5f, "without a hand");
    // The rider's right hand, named in any letter case; its hand point is
    // a few thousandths of a unit from the bone.
    auto& rig = *arena.flyers[h]->rig;
    rig.bones[hand].name = "RIGHTHAND";
    frame(0.5f);
    const auto& pose = arena.flyers[h]->flight->control.pose;
    ASSERT_TRUE(pose);
    const auto world = rig.world_pose(rig.pose_local(*pose));
    const F3 at{static_cast<float>(world[hand][12]) + 10, static_cast<float>(world[hand][13]) + 5,
                static_cast<float>(world[hand][14]) + 20};
    expect_near(translation(*arena.lobbet), at, 0.03f, "at the hand");
    EXPECT_GT(at[1], 5.0f) << "the hand is above the seat";
}

// Where a world point lands in normalised device coordinates.
std::array<float, 2> ndc(const zvk_render::Camera& camera, const F3& p, float aspect) {
    const auto m = camera.view_proj(aspect);
    std::array<float, 4> clip{};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) clip[r] += m[k * 4 + r] * (k < 3 ? p[k] : 1.0f);
    return {clip[0] / clip[3], clip[1] / clip[3]};
}

TEST_F(ArenaFrame, TheRaceStartsWithTheWhisketNearThePicturesTopAndEndsItsGlideAtItsPlace) {
    auto& arena = run->arena;
    run->match.race.emplace();
    arena.previous.whisket = arena.snapshot.whisket = Vec3d{30, 8, -40};
    still_whisket();
    // The race's seconds at alpha 0.5: ticks / 24 + 1/48.
    const struct {
        std::int32_t ticks;
        bool anchored;
    } cases[] = {{0, true}, {51, true}, {76, false}, {500, false}};
    for (const auto& c : cases) {
        run->match.race->ticks = c.ticks;
        const auto camera = frame(0.5f);
        const F3 at = translation(arena.whisket->model);
        if (c.anchored) {
            // The picture's middle column, 74 % of the way up from its middle.
            const auto p = ndc(camera, at, 4.0f / 3.0f);
            EXPECT_NEAR(p[0], 0.0f, 1e-3f) << c.ticks;
            EXPECT_NEAR(p[1], 0.74f, 1e-3f) << c.ticks;
        } else {
            expect_near(at, {30, 8, -40}, 1e-5f, "ticks " + std::to_string(c.ticks));
        }
    }
}

TEST_F(ArenaFrame, TheCloseUpNeedsAHolderAndSkipsTheEffects) {
    auto& arena = run->arena;
    run->match.holder.reset();
    const auto normal = frame(0.5f);
    env.set("ZVK_CAM_CLOSE", "1");
    const auto without_holder = frame(0.5f);
    EXPECT_EQ(without_holder.eye, normal.eye);
    EXPECT_EQ(without_holder.target, normal.target);
    EXPECT_EQ(without_holder.fov_y, normal.fov_y);
    EXPECT_EQ(without_holder.near, 0.25f);

    const std::size_t h = still_player();
    run->match.holder = h;
    arena.previous.positions[h] = arena.snapshot.positions[h] = {10, 5, 20};
    run->match.players[h].fwd = {0, 0, 1};
    const auto clock = arena.fx.clock;
    const auto last = arena.last_frame;
    const auto close = run->arena.frame(gpu, *renderer, run->match, 0.5f, run->time() + 0.5);
    EXPECT_EQ(close.eye, (F3{12, 6.64f, 22.6f}));
    EXPECT_EQ(close.target, (F3{10, 5.6f, 20}));
    EXPECT_EQ(close.fov_y, 0.87266463f);
    EXPECT_EQ(close.near, 0.1f);
    EXPECT_EQ(close.far, 2000.0f);
    EXPECT_EQ(arena.fx.clock, clock);
    EXPECT_EQ(arena.last_frame, last);
}

bool same_quads(std::span<const zvk_render::effects::EffectQuad> a, std::span<const zvk_render::effects::EffectQuad> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].texture != b[i].texture || std::memcmp(&a[i].corners, &b[i].corners, sizeof a[i].corners) != 0)
            return false;
    return true;
}

TEST_F(ArenaFrame, TheRingsFollowTheEffectsOfEachView) {
    auto& arena = run->arena;
    ASSERT_FALSE(arena.fx.ring_tris.empty());
    // The synthetic data names the ring's texture without a file of it; the
    // quads are not drawn here.
    arena.fx.textures.insert_or_assign("ring", std::uint64_t{1} << 61);
    // The lower view looks elsewhere, so its rings turn another way.
    arena.split.emplace();
    arena.split->views = arena.views;
    arena.split->views->current.dir.y -= 0.3f;
    // Rings 20 units ahead of the main view, one to each side: a ring's
    // lit faces turn sideways, so one of the two faces each view.
    const auto ahead = frame(0.5f);
    using namespace zvk_game::fx;
    const Vec3 eye = ahead.eye, f = normalize_or(Vec3(ahead.target) - eye, {0, 0, 1});
    const Vec3 side = normalize_or(cross(f, Vec3(ahead.up)), {1, 0, 0});
    arena.rings = {{eye + f * 20.0f + side * 5.0f, 2.0f, {1, 0, 0, 1}}, {eye + f * 20.0f - side * 5.0f, 3.0f, {0, 1, 0, 1}}};
    const auto camera = frame(0.5f);
    const auto second = zvk_game::arena::camera_of(*arena.split->views, 0.5f);
    for (const auto& [quads, view] : {std::pair{&arena.quads, camera}, std::pair{&arena.split->quads, second}}) {
        std::vector<zvk_render::effects::EffectQuad> rings;
        for (const auto& ring : arena.rings) arena.fx.ring(rings, view, ring.centre, ring.colour, ring.radius);
        ASSERT_FALSE(rings.empty());
        ASSERT_GE(quads->size(), rings.size());
        EXPECT_TRUE(same_quads(std::span(*quads).last(rings.size()), rings));
    }
    EXPECT_FALSE(same_quads(arena.quads, arena.split->quads));
}

// The picture's RGBA bytes after `draw_world`, without effect quads.
std::vector<std::uint8_t> picture(zvk_render::testing::RenderTest& test, const zvk_render::Gpu& gpu,
                                  zvk_render::Renderer& renderer, zvk_testing::ArenaRun& run,
                                  const zvk_render::Offscreen& target, const zvk_render::Camera& camera) {
    run.arena.quads.clear();
    if (run.arena.split) run.arena.split->quads.clear();
    run.arena.draw_world(gpu, renderer, target.colour_view, target.depth_view, target.width, target.height, run.match,
                         camera, 1.0f);
    auto rgba = target.read_rgba(gpu);
    EXPECT_TRUE(rgba) << rgba.error();
    (void)test;
    return rgba ? std::move(*rgba) : std::vector<std::uint8_t>{};
}

TEST_F(ArenaFrame, AFlagSetSwitchedOffIsStillRebuiltButDrawsNoFlag) {
    auto& arena = run->arena;
    ASSERT_EQ(arena.flags.models.size(), 2u);
    auto target = zvk_render::Offscreen::create(device, 160, 120);
    // In front of the first flag.
    const zvk_render::Camera camera{{-40, 20, -175}, {-40, 20, -190}, {0, 1, 0}, 0.8f, 0.5f, 500.0f};
    const double t0 = run->time(), t1 = t0 + 0.5;
    const auto at = [&](double t) {
        arena.frame(gpu, *renderer, run->match, 1.0f, t);
        return picture(*this, gpu, *renderer, *run, target, camera);
    };
    const auto early = at(t0);
    ASSERT_NE(at(t1), early) << "the flag does not wave";
    arena.flags.flags.enabled = false;
    EXPECT_NE(at(t0), early) << "the switched-off flag was drawn";
    EXPECT_EQ(arena.scenery(gpu, *renderer, false, t0).size(),
              arena.sky.size() + arena.stadium.size() + arena.extras.size() + arena.hoops.size());
    // Switched on again without a frame: the mesh is the one of t0.
    arena.flags.flags.enabled = true;
    EXPECT_EQ(picture(*this, gpu, *renderer, *run, target, camera), early);
}

// A challenge without the Lobbet keeps the arena's model, which must then
// not hang in the air.
TEST_F(ArenaFrame, AMatchWithoutTheLobbetDrawsNoneWhereItsModelStands) {
    auto& arena = run->arena;
    ASSERT_TRUE(arena.lobbet);
    arena.frame(gpu, *renderer, run->match, 1.0f, run->time());
    const F3 at = translation(*arena.lobbet);
    auto target = zvk_render::Offscreen::create(device, 160, 120);
    const zvk_render::Camera camera{{at[0], at[1] + 1, at[2] + 4}, at, {0, 1, 0}, 0.8f, 0.1f, 500.0f};
    const auto shown = picture(*this, gpu, *renderer, *run, target, camera);
    run->match.lobbet_on = false;
    const auto off = picture(*this, gpu, *renderer, *run, target, camera);
    ASSERT_NE(off, shown) << "the camera does not see the Lobbet";
    arena.lobbet.reset();
    EXPECT_EQ(picture(*this, gpu, *renderer, *run, target, camera), off);
}

TEST_F(ArenaFrame, APackFarDistanceReachesTheUpperViewOnly) {
    auto& arena = run->arena;
    // Both views look straight down at the pitch from 3000 units up,
    // beyond the views' own far distance.
    const zvk_game::matchcam::View down{{0, 3000, 0}, {0, -1, 0}, {0, 0, 1}, 60};
    arena.views = zvk_game::arena::Arena::ViewPair{down, down};
    arena.split.emplace();
    arena.split->views = arena.views;
    constexpr std::uint32_t width = 320, height = 240;
    auto target = zvk_render::Offscreen::create(device, width, height);
    const auto camera = zvk_game::arena::camera_of(*arena.views, 1.0f);
    arena.far = 0;
    const auto near_only = picture(*this, gpu, *renderer, *run, target, camera);
    arena.far = 5000;
    const auto far = picture(*this, gpu, *renderer, *run, target, camera);
    const auto half = [&](const std::vector<std::uint8_t>& rgba, bool upper) {
        const std::size_t seam = 4u * width * (height / 2);
        return upper ? std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + seam)
                     : std::vector<std::uint8_t>(rgba.begin() + seam, rgba.end());
    };
    ASSERT_EQ(far.size(), 4u * width * height);
    EXPECT_NE(half(far, true), half(near_only, true));
    EXPECT_EQ(half(far, false), half(near_only, false));
    // A distance that is not a finite number leaves the views' own.
    for (const float odd : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        arena.far = odd;
        EXPECT_EQ(picture(*this, gpu, *renderer, *run, target, camera), near_only) << odd;
    }
}

TEST_F(ArenaFrame, AFrameOfTheSeededMatchMatchesItsPicture) {
    constexpr std::uint32_t width = 320, height = 200;
    auto target = zvk_render::Offscreen::create(device, width, height);
    run->draw(gpu, *renderer, target, 0.5f);
    const auto rgba = target.read_rgba(gpu);
    ASSERT_TRUE(rgba) << rgba.error();
    if (const auto problem = zvk_render::testing::match_golden("arena_frame", width, height, *rgba))
        ADD_FAILURE() << *problem;
}

}  // namespace
