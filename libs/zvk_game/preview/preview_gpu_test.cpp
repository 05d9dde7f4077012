// The look editor's match preview on the synthetic game data and the
// software driver: its build, its real-time steps and its failures.

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/game_data/game_data.hpp"
#include "testing/render_fixture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/preview/preview.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/remaster/lighting.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_game::preview::MatchPreview;

// Points the library, settings and looks at a temporary folder, so that a user's own files cannot
// change the results. Members are destroyed in reverse order, so env goes before the folder its
// paths name.
class PreviewGpu : public zvk_render::testing::RenderTest {
protected:
    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;

    void SetUp() override {
        // The variables are set before the base class's SetUp, so that anything started there
        // already sees them.
        env.set("ZVK_LIBRARY", (dir.path() / "library").string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_SETTINGS", (dir.path() / "settings.ron").string());
        env.set("ZVK_LOOKS", (dir.path() / "looks").string());
        env.set("ZVK_REMASTER", std::nullopt);
        env.set("ZVK_PROBE_GRID", "2x2x2");
        RenderTest::SetUp();
    }

    static zvk_assets::vfs::Vfs open(const fs::path& folder) {
        auto vfs = zvk_assets::vfs::Vfs::open(folder);
        // An ASSERT would not compile here, because it needs a function that returns void.
        EXPECT_TRUE(vfs) << vfs.error().text();
        return std::move(*vfs);
    }
};

// Follows one preview from creation to rebake. Each block starts from the tick and carry that the
// block before it left, so their order matters.
TEST_F(PreviewGpu, WarmsUpThenStepsByRealTimeCappedPerCall) {
    const auto& folder = zvk_testing::game_data::shared_folder();
    ASSERT_TRUE(folder) << folder.error();
    const auto vfs = open(*folder);
    // Written before create, which loads the look; the 1.5 is expected back from the renderer
    // below.
    dir.write("looks/england.ron", "(exposure: 1.5)");
    auto made = MatchPreview::create(gpu, vfs, "england", gpu::TextureFormat::Rgba8Unorm);
    ASSERT_TRUE(made) << made.error();
    MatchPreview& p = *made;
    EXPECT_EQ(p.spec.teams, (std::array<std::string, 2>{"England", "France"}));
    EXPECT_EQ(p.spec.hoops, "hoopnorm");
    EXPECT_EQ(p.spec.skill, 1u);
    EXPECT_EQ(p.spec.desc, "skyhp");
    EXPECT_EQ(p.spec.sounds, std::nullopt);
    EXPECT_EQ(p.sim.tick, 144u);
    EXPECT_DOUBLE_EQ(p.clock, 6.0);
    EXPECT_EQ(p.carry, 0.0);
    EXPECT_TRUE(p.playing);
    EXPECT_TRUE(p.renderer.remastered);
    EXPECT_EQ(p.renderer.look.exposure, 1.5f);
    // The scene's load baked the probes.
    ASSERT_NE(p.renderer.lighting, nullptr);
    EXPECT_TRUE(p.renderer.lighting->baked_probes);

    p.advance(1.0);  // capped at a quarter second: six ticks
    EXPECT_EQ(p.sim.tick, 150u);
    EXPECT_NEAR(p.carry, 0.0, 1e-9);
    // 0.03 is less than a tick of about 0.0417 seconds, so it is only carried. The second call
    // makes 0.06, which pays for one step and leaves about 0.0183.
    p.advance(0.03);
    EXPECT_EQ(p.sim.tick, 150u);
    p.advance(0.03);
    EXPECT_EQ(p.sim.tick, 151u);
    EXPECT_NEAR(p.carry, 0.06 - 1.0 / 24, 1e-9);
    EXPECT_DOUBLE_EQ(p.clock, 151 / 24.0);

    // Paused, nothing moves and the carry is kept.
    p.playing = false;
    const double carry = p.carry;
    p.advance(5.0);
    EXPECT_EQ(p.sim.tick, 151u);
    EXPECT_EQ(p.carry, carry);
    p.playing = true;
    // The five paused seconds were discarded. The carry of 0.0183 plus the capped 0.25 is about
    // 6.4 ticks, so six steps lead from 151 to 157.
    p.advance(5.0);
    EXPECT_EQ(p.sim.tick, 157u);
    // NaN fails the greater-than-zero test and counts as 0, and the carry left over is less than a
    // tick.
    p.advance(std::nan(""));
    EXPECT_EQ(p.sim.tick, 157u);

    // Drawn with the match's camera and with the free one.
    const gpu::Texture target = this->target(64, 48);
    const gpu::TextureView colour = target.create_view();
    const gpu::TextureView depth = zvk_render::depth_view(device, 64, 48);
    const zvk_render::Camera own = p.draw(gpu, colour, depth, 64, 48, std::nullopt);
    zvk_game::preview::Orbit orbit;
    // The same moment is drawn twice with no advance between, so only the orbit can account for
    // the different eye.
    const zvk_render::Camera free = p.draw(gpu, colour, depth, 64, 48, orbit);
    EXPECT_EQ(free.eye, zvk_game::preview::orbit_camera(orbit).eye);
    EXPECT_NE(own.eye, free.eye);

    // A rebake follows the renderer's look.
    p.renderer.look.sun_turn = 90;
    p.relight(gpu);
    EXPECT_TRUE(p.renderer.lighting->baked_probes);
}

// Both failures return before a renderer or scene is made, and each message names what was not
// found.
TEST_F(PreviewGpu, NoStadiumOrNoTeamFailsTheBuild) {
    const auto& folder = zvk_testing::game_data::shared_folder();
    ASSERT_TRUE(folder) << folder.error();
    {
        const auto vfs = open(*folder);
        auto nope = MatchPreview::create(gpu, vfs, "nope", gpu::TextureFormat::Rgba8Unorm);
        ASSERT_FALSE(nope);
        EXPECT_EQ(nope.error(), "stadium/nope: no stadium");
    }
    // France without its models: England is found first, then France is not.
    zvk_testing::TempDir copy;
    // The France folder is deleted from a copy, because the other test uses the shared folder too
    // and needs both teams.
    fs::copy(*folder, copy.path(), fs::copy_options::recursive);
    // Counts the deleted entries, so that a copy in which no France folder was found stops the
    // test here rather than at the misleading success of create.
    std::size_t removed = 0;
    for (const auto& entry : fs::directory_iterator(copy.path() / "teams")) {
        std::string name = entry.path().filename().string();
        // The folder may be spelled in any letter case. The cast to unsigned char is needed
        // because tolower is undefined for negative values other than EOF.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "france") removed += fs::remove_all(entry.path());
    }
    ASSERT_GT(removed, 0u);
    const auto vfs = open(copy.path());
    auto no_france = MatchPreview::create(gpu, vfs, "england", gpu::TextureFormat::Rgba8Unorm);
    ASSERT_FALSE(no_france);
    EXPECT_EQ(no_france.error(), "no team folder teams/France");
}

}  // namespace
