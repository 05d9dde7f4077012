// The backdrop stadium on the GPU: the old sum_fe stadium with its hoops,
// or a pack's scenery for it with its own configuration; and the
// backdrop's look, read only in the remastered look and baked once per look.

#include <sstream>

#include <gtest/gtest.h>

#include "testing/game_data/game_data.hpp"
#include "testing/pack_writer.hpp"
#include "testing/render_fixture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/fe/look.hpp"
#include "zvk_game/fe3d/backdrop.hpp"

namespace {

namespace fe3d = zvk_game::fe3d;
namespace fs = std::filesystem;

// Writes the synthetic game data into a folder of its own and opens it, so each test starts with a
// fresh vfs and renderer.
class Fe3dBackdrop : public zvk_render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before going on without a GPU set up.
        if (HasFatalFailure()) return;
        const auto written = zvk_testing::game_data::write_all(dir.path());
        ASSERT_TRUE(written) << written.error();
        auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
        ASSERT_TRUE(vfs) << vfs.error().text();
        data = std::move(*vfs);
        make_renderer();
    }

    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> data;
};

TEST_F(Fe3dBackdrop, OldStadiumOrPackSceneryWithItsConfiguration) {
    // stadium.glb ends up in the models after the sky, and side.glb in scenery_extra. That is why
    // the cases below expect 2 models for both sceneries but 1 extra only for this one.
    const fs::path with_hoops = zvk_testing::write_scenery(dir.path() / "mine/with", {"stadium.glb", "side.glb"},
                                                           "Stadium(hoops: true, flags: false, sky_scale: 2.0)");
    const fs::path without = zvk_testing::write_scenery(dir.path() / "mine/without", {"stadium.glb"},
                                                        "Stadium(hoops: false, flags: true)");
    struct Case {
        std::string name;
        std::optional<fs::path> scenery;
        std::size_t models, extras, hoops;
        bool configured;
    };
    // The 2 models are the sky and one stadium, whichever stadium it is. The first three cases
    // must come out alike: no scenery, the word "disc" and a folder that is not there all end at
    // the old stadium, without a configuration.
    const std::vector<Case> cases = {
        {"no scenery: the old stadium", std::nullopt, 2, 0, 6, false},
        {"disc: the old stadium", fs::path("disc"), 2, 0, 6, false},
        {"a scenery that does not load", dir.path() / "mine/none", 2, 0, 6, false},
        {"a scenery with hoops", with_hoops, 2, 1, 6, true},
        {"a scenery without hoops", without, 2, 0, 0, true},
    };
    for (const Case& c : cases) {
        std::ostringstream log;
        const auto b = fe3d::load_backdrop(gpu, *renderer, *data, c.scenery, "stadium/hoopnorm/gfx/singlehoop.fpm", log);
        EXPECT_EQ(b.models.size(), c.models) << c.name << ": " << log.str();
        EXPECT_EQ(b.scenery_extra.size(), c.extras) << c.name;
        EXPECT_EQ(b.hoops.size(), c.hoops) << c.name << ": " << log.str();
        EXPECT_EQ(b.config.has_value(), c.configured) << c.name;
        // Fatal, because the next line reads the first model.
        ASSERT_FALSE(b.models.empty()) << c.name;
        EXPECT_EQ(b.models[0].name, "stadium/sum_fe/gfx/sky.fpm") << c.name;
    }
    // The hoops stand where the backdrop's match script puts them.
    std::ostringstream log;
    const auto old = fe3d::load_backdrop(gpu, *renderer, *data, std::nullopt, "stadium/hoopnorm/gfx/singlehoop.fpm", log);
    ASSERT_EQ(old.hoops.size(), 6u);
    // Elements 12 and 13 of the placement are the hoop's x and y.
    EXPECT_EQ(old.hoops[0].placement[12], 97.5f);
    EXPECT_EQ(old.hoops[0].placement[13], 23.75f);
    // The pack's sky scale grows the sky about the origin.
    const auto b = fe3d::load_backdrop(gpu, *renderer, *data, with_hoops, "stadium/hoopnorm/gfx/singlehoop.fpm", log);
    // Element 0 is the scale along x, here the sky_scale of 2.0 from the configuration written
    // above.
    EXPECT_EQ(b.models[0].placement[0], 2.0f);
    EXPECT_FALSE(b.config->flags);
}

TEST_F(Fe3dBackdrop, ChosenSceneryIsTheEnvironmentsElseTheTopPacks) {
    zvk_packs::Stack stack;
    zvk_packs::Pack pack;
    pack.dir = dir.path() / "packs/test.scenery";
    stack.packs.push_back(pack);
    zvk_testing::ScopedEnv env;
    // Unset first, so a value in the environment the tests are run from cannot decide the result.
    env.set("ZVK_FE_STADIUM", std::nullopt);
    EXPECT_EQ(fe3d::backdrop_scenery(stack), std::nullopt) << "the pack has a scenery for england only";
    zvk_packs::Pack top;
    top.dir = dir.path() / "packs/test.frontend";
    // Put in at the front because the first pack is the top one. It has a folder for sum_fe, which
    // the pack below it lacks.
    stack.packs.insert(stack.packs.begin(), top);
    const auto chosen = fe3d::backdrop_scenery(stack);
    EXPECT_EQ(chosen, top.dir / "stadiums/sum_fe");
    std::ostringstream log;
    const auto b = fe3d::load_backdrop(gpu, *renderer, *data, chosen, "stadium/hoopnorm/gfx/singlehoop.fpm", log);
    EXPECT_EQ(b.scenery_extra.size(), 1u) << log.str();
    EXPECT_EQ(b.hoops.size(), 6u);
    ASSERT_TRUE(b.config);
    EXPECT_TRUE(b.config->flags);
    // The variable now wins although the top pack still has a scenery. The word comes back as a
    // plain path, and load_backdrop reads it as a wish for the old stadium.
    env.set("ZVK_FE_STADIUM", "disc");
    EXPECT_EQ(fe3d::backdrop_scenery(stack), fs::path("disc"));
}

// Follows one cache and one baked key through a row of calls, so the order matters: original look,
// remastered without a backdrop, first bake, a repeat, then an edited look file. Whether a bake
// took place is seen from the renderer's lights, which take the ambient set here only when one
// does.
TEST_F(Fe3dBackdrop, LookIsReadOnlyWhenRemasteredAndBakedOncePerLook) {
    zvk_testing::ScopedEnv env;
    env.set("ZVK_LOOKS", (dir.path() / "looks").string());
    env.set("ZVK_REMASTER", std::nullopt);
    dir.write("looks/sum_fe.ron", "(exposure: 2.0)");
    std::optional<zvk_game::fe::LookCache> cache;
    std::optional<std::string> baked;
    const std::vector<zvk_render::GpuModel> none;
    // A backdrop that is there but has no models, which is not the same as std::nullopt: the empty
    // span still leads to a bake, the missing one does not.
    const std::optional<std::span<const zvk_render::GpuModel>> backdrop{std::span<const zvk_render::GpuModel>(none)};
    zvk_render::Lights lights;
    // Unlike the ambient of default lights, so a renderer that was given these lights can be told
    // from one that was not.
    lights.ambient = {0.1f, 0.2f, 0.3f};

    zvk_game::fe::front_end_look(gpu, *renderer, false, cache, baked, backdrop, {}, {}, lights);
    EXPECT_FALSE(renderer->remastered);
    EXPECT_FALSE(cache) << "the original look reads no look file";
    EXPECT_FALSE(baked);

    zvk_game::fe::front_end_look(gpu, *renderer, true, cache, baked, std::nullopt, {}, {}, lights);
    ASSERT_TRUE(cache);
    EXPECT_EQ(renderer->look.exposure, 2.0f);
    EXPECT_FALSE(baked) << "nothing is baked without a backdrop";

    zvk_game::fe::front_end_look(gpu, *renderer, true, cache, baked, backdrop, {}, {}, lights);
    EXPECT_EQ(baked, std::optional<std::string>("sum_fe"));
    EXPECT_EQ(renderer->lights.ambient, lights.ambient) << "the stadium's lights go in for the bake";

    // Baked: the lights stay as the renderer has them.
    renderer->lights = {};
    // Same look and key as the call before, so nothing is baked and the lights just cleared stay
    // cleared.
    zvk_game::fe::front_end_look(gpu, *renderer, true, cache, baked, backdrop, {}, {}, lights);
    EXPECT_NE(renderer->lights.ambient, lights.ambient);

    // An edited look bakes again although the key is set.
    dir.write("looks/sum_fe.ron", "(exposure: 3.0)");
    // Set 5 seconds ahead so that the time surely differs from the first write's; two writes close
    // together could share one.
    fs::last_write_time(dir.path() / "looks/sum_fe.ron", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    // Puts the last check a second into the past, so the next call looks at the file again without
    // the test having to sleep.
    cache->watch.checked = zvk_game::looks::Clock::now() - std::chrono::seconds(1);
    zvk_game::fe::front_end_look(gpu, *renderer, true, cache, baked, backdrop, {}, {}, lights);
    EXPECT_EQ(renderer->look.exposure, 3.0f);
    EXPECT_EQ(renderer->lights.ambient, lights.ambient);
}

}  // namespace
