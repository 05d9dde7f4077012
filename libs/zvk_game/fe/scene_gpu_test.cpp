// The painter's 3-D scenes on the software GPU driver: a cutscene started
// outside a match plays over the backdrop stadium, loaded once, with its
// clock from the first paint and its fade ahead of the screen; the front
// end's view shows the backdrop by its switches, the hoops once entered;
// a match view draws its arena under its darkness and keeps it while its
// specification stays.

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "testing/game_data/game_data.hpp"
#include "testing/game_data/title_session.hpp"
#include "testing/render_fixture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/fe/painter.hpp"

namespace {

using zvk_game::fe::Painter;

class SceneGpu : public zvk_render::testing::RenderTest {
protected:
    void SetUp() override {
        // The process's pack library: an empty one of the test's own.
        env.set("ZVK_LIBRARY", (dir.path() / "library").string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_FE_STADIUM", std::nullopt);
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        const auto written = zvk_testing::game_data::write_all(dir.path());
        ASSERT_TRUE(written) << written.error();
        auto made = zvk_testing::game_data::title_session(dir.path());
        ASSERT_TRUE(made) << made.error();
        session = std::move(*made);
        painter = Painter::create(gpu, gpu::TextureFormat::Rgba8Unorm);
    }
    void TearDown() override {
        painter.reset();
        session.reset();
        RenderTest::TearDown();
    }
    // The centre pixel of a paint at `time`.
    std::array<int, 4> paint(double time, const zvk_game::fe::MatchView* match = nullptr,
                             const zvk_vrell::draw::DrawList& list = {}) {
        constexpr std::uint32_t w = 64, h = 48;
        const auto target = zvk_render::overlay::OverlayTarget::create(device, w, h);
        const gpu::TextureView depth = zvk_render::depth_view(device, w, h);
        painter->paint(gpu, target.view, depth, w, h, time, list, session->flow.host, *session->disc, {}, match);
        const auto rgba = target.read_rgba(gpu).value();
        const std::size_t i = (std::size_t{h / 2} * w + w / 2) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    zvk_testing::ScopedEnv env;
    zvk_testing::TempDir dir;
    std::unique_ptr<zvk_testing::game_data::TitleSession> session;
    std::optional<Painter> painter;
};

TEST_F(SceneGpu, ACutsceneOutsideAMatchPlaysOverTheBackdropFromItsFirstPaint) {
    EXPECT_EQ(paint(1.0), (std::array<int, 4>{0, 0, 0, 0})) << "no scene: the target is cleared";
    EXPECT_FALSE(painter->backdrop);

    ASSERT_TRUE(painter->start_cutscene(gpu, session->vfs, "feintro", {"Carrow", "Vask"}, {}, std::nullopt));
    ASSERT_TRUE(painter->cutscene);
    EXPECT_FALSE(painter->cutscene->start);
    EXPECT_EQ(painter->cutscene->events_done, -1);

    const auto first = paint(5.0);
    ASSERT_TRUE(painter->backdrop);
    EXPECT_EQ(painter->backdrop->models.size(), 2u) << "the sky and the old stadium";
    EXPECT_EQ(painter->backdrop->hoops.size(), 6u);
    EXPECT_EQ(painter->cutscene->start, std::optional<double>(5.0));
    EXPECT_EQ(painter->cutscene->clock, 0.0);
    const zvk_render::GpuModel* sky = &painter->backdrop->models[0];

    const auto later = paint(6.5);
    EXPECT_EQ(painter->cutscene->clock, 1.5);
    EXPECT_EQ(&painter->backdrop->models[0], sky) << "the backdrop is loaded once";
    // Fully faded at its start: the fade quad halves the picture.
    EXPECT_LT(first[0] + first[1] + first[2], later[0] + later[1] + later[2]);

    // A cutscene that does not load changes nothing.
    EXPECT_FALSE(painter->start_cutscene(gpu, session->vfs, "nosuch", {"Carrow", "Vask"}, {}, std::nullopt));
    ASSERT_TRUE(painter->cutscene);
    EXPECT_EQ(painter->cutscene->cutscene.name, "feintro");
}

TEST_F(SceneGpu, TheFrontEndsViewShowsTheBackdropOnceItsSwitchesAreOn) {
    zvk_vrell::draw::DrawList list;
    zvk_vrell::draw::View view;
    view.eye = {0, 40, -150, 0};
    view.dir = {0, -0.2f, 0.98f, 0};
    view.up = {0, 1, 0, 0};
    view.fov = 60;
    view.near = 1;
    view.far = 3000;
    list.view = view;
    zvk_vrell::frontend::FrontEnd& front = session->flow.host;
    session->disc->packages_known = false;  // every package, the stadium's among them, counts as loaded

    // A view without the stadium or an object draws nothing.
    EXPECT_EQ(paint(1.0, nullptr, list), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(painter->backdrop);

    // Hidden by a cutscene entry: still no stadium, entered or not.
    front.stadium_render = true;
    front.frontend_entered = true;
    front.frontend_visible = false;
    EXPECT_EQ(paint(1.0, nullptr, list), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(painter->backdrop);

    front.frontend_visible = true;
    const auto shown = paint(1.0, nullptr, list);
    ASSERT_TRUE(painter->backdrop);
    EXPECT_NE(shown, (std::array<int, 4>{0, 0, 0, 0}));
    ASSERT_TRUE(painter->flags);
    EXPECT_EQ(painter->flags->key, 0u);

    // A refresh of the flags loads them again for the new count.
    front.engine_events.emplace_back(zvk_vrell::frontend::engine_event::RefreshWavyFlags{});
    paint(1.1, nullptr, list);
    EXPECT_EQ(painter->flags->key, 1u);

    // The hoops join once the front end is entered: a narrow view on the
    // top of the ring of the middle hoop at +x, which the backdrop's match
    // script raises to 27.5.
    const std::array<float, 3> eye{50, 26, 50}, ring{97.5f, 27.5f + 2.4f, 0};
    const std::array<float, 3> to{ring[0] - eye[0], ring[1] - eye[1], ring[2] - eye[2]};
    const float length = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
    view.eye = {eye[0], eye[1], eye[2], 0};
    view.dir = {to[0] / length, to[1] / length, to[2] / length, 0};
    view.fov = 2;
    zvk_vrell::draw::DrawList hoop;
    hoop.view = view;
    front.frontend_entered = false;
    const auto without = paint(1.2, nullptr, hoop);
    front.frontend_entered = true;
    EXPECT_NE(paint(1.2, nullptr, hoop), without);
}

TEST_F(SceneGpu, AMatchViewDrawsItsArenaReloadedWhenItsSpecificationChanges) {
    zvk_game::arena::MatchSpec spec{"england", "hoopnorm", {"England", "France"}, 2, "Intl", std::nullopt, "skyhp"};
    const zvk_sim::world::Match match = spec.start(session->vfs, 7).value();
    zvk_game::fe::MatchView view{match, spec, 0.5, 0, nullptr, {}, 1.5f, 0.5f};
    const auto dark = paint(1.0, &view);
    ASSERT_TRUE(painter->scene);
    EXPECT_EQ(painter->scene->spec.debug(), spec.debug());
    EXPECT_EQ(painter->baked_key, std::optional<std::string>("england"));
    EXPECT_EQ(dark, (std::array<int, 4>{0, 0, 0, 255})) << "darkness 1.5 covers the match in black";
    const double length = std::hypot(painter->heading[0], painter->heading[1]);
    EXPECT_NEAR(length, 1.0, 1e-9);

    // Equal in all seven fields: the same arena; another skill: a new one.
    const auto* stadium = painter->scene->arena.stadium.data();
    view.darkness = 0;
    const auto lit = paint(1.1, &view);
    EXPECT_EQ(painter->scene->arena.stadium.data(), stadium);
    EXPECT_NE(lit, dark);
    zvk_game::arena::MatchSpec harder = spec;
    harder.skill = 3;
    zvk_game::fe::MatchView again{match, harder, 0.5, 0, nullptr, {}, 0, 1};
    paint(1.2, &again);
    EXPECT_EQ(painter->scene->spec.skill, 3u);
}

}  // namespace
