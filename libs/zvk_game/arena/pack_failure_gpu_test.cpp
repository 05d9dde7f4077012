// A pack stadium whose own "stadium" file fails, through the arena's load:
// the old stadium does not come back in its place.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "testing/game_data/game_data.hpp"
#include "testing/glb_writer.hpp"
#include "testing/pack_writer.hpp"
#include "testing/render_fixture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/arena/arena.hpp"

namespace {

using zvk_assets::vfs::Vfs;
using zvk_game::arena::MatchSpec;

// Two separate folders are used: `dir` holds the library and the settings file, `data` the
// synthetic game files that the Vfs opens. `env` is declared last, so it is destroyed before the
// folders its values point into.
class PackFailureGpu : public zvk_render::testing::RenderTest {
protected:
    zvk_testing::TempDir dir;
    zvk_testing::TempDir data;
    zvk_testing::ScopedEnv env;

    void SetUp() override {
        // The variables must be set before the load in the test, because the pack stack is built
        // once per process and a later change of the library path would come too late.
        env.set("ZVK_LIBRARY", (dir.path() / "library").string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_SETTINGS", (dir.path() / "settings.ron").string());
        env.set("ZVK_MOMENTUM", std::nullopt);
        RenderTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // checked here before a renderer is made.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(zvk_testing::game_data::write_all(data.path()));
        make_renderer();
    }
};

// The process-wide pack stack is built once: ctest runs each test in a
// process of its own.
TEST_F(PackFailureGpu, AFailingStadiumFileLeavesNoStadiumAndTheOthersAsExtras) {
    const auto library = dir.path() / "library";
    const auto pack = zvk_testing::write_pack(library / "packs" / "scenery", {.id = "test.scenery"});
    // The profile names the pack by the id written into the pack above; the two strings must stay
    // the same.
    zvk_testing::write_file(library, "profile.ron", zvk_testing::profile_ron({.packs = {{"test.scenery", true}}}));
    const auto folder = pack / "stadiums" / "england";
    std::filesystem::create_directories(folder);
    zvk_testing::write_file(folder, "stadium.glb", "not a container");
    // Written b first, so the a, b order expected below is not simply the order of creation.
    for (const char* name : {"b.glb", "a.glb"}) {
        const auto bytes = zvk_testing::glb::sample_model().finish();
        zvk_testing::write_file(folder, name, std::string(bytes.begin(), bytes.end()));
    }
    auto vfs = Vfs::open(data.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    const MatchSpec spec{"england", "hoopnorm", {"England", "France"}, 2, "Intl", std::nullopt, "skyhp"};
    // value() throws if the match could not be started, which ends the test before the load.
    const auto match = spec.start(*vfs, 1).value();
    std::ostringstream log;
    auto arena = zvk_game::arena::Arena::load(gpu, *renderer, *vfs, spec, match, log);
    EXPECT_TRUE(arena.stadium.empty());
    ASSERT_EQ(arena.extras.size(), 2u);
    EXPECT_EQ(arena.extras[0].name, (folder / "a.glb").string());
    EXPECT_EQ(arena.extras[1].name, (folder / "b.glb").string());
    // The failure stays with the stadium: the sky and the fourteen flyers, seven a side, are
    // loaded all the same.
    EXPECT_EQ(arena.sky.size(), 1u);
    ASSERT_EQ(arena.flyers.size(), 14u);
    const std::string text = log.str();
    // The failing file's message has to open the log; only its path is compared, as the reason
    // after the colon may be worded in any way.
    EXPECT_TRUE(text.starts_with((folder / "stadium.glb").string() + ": ")) << text;
    // The old stadium's file must not be mentioned at all, neither as loaded nor as failed.
    EXPECT_EQ(text.find("stadium.fpm"), std::string::npos) << text;
    EXPECT_NE(text.find((folder / "a.glb").string() + ": remastered scenery\n"), std::string::npos) << text;
    EXPECT_NE(text.find((folder / "b.glb").string() + ": remastered scenery\n"), std::string::npos) << text;
}

}  // namespace
