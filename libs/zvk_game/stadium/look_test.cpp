/*
 * Checks the stadium helpers for files, names, lights, environment settings and the probe box,
 * along with the match specification's script paths and debug text. The file tests write small
 * trees into a temporary folder and open it as the file system under test. The probe box tests
 * build models in memory with only materials and bounds, so they need no GPU.
 */
#include "zvk_game/stadium/look.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/arena/match_spec.hpp"
#include "zvk_game/stadium/lights.hpp"
#include "zvk_render/material.hpp"

namespace {

using zvk_assets::vfs::Vfs;
using zvk_game::stadium::Box;
using zvk_render::GpuModel;

TEST(MatchSpec, TuningScriptsCapTheSkillAndTheDebugTextListsTheFields) {
    zvk_game::arena::MatchSpec spec{"england", "hoopnorm", {"England", "France"}, 5, "Intl", std::nullopt, "skyhp"};
    // Skill 5 gives the same script as skill 3, which pins the cap at 3; the lower values pass
    // through unchanged.
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {{0, "0"}, {2, "2"}, {3, "3"}, {5, "3"}};
    for (const auto& [skill, level] : cases) {
        spec.skill = skill;
        const auto scripts = spec.tuning_scripts();
        EXPECT_EQ(scripts[0], "teams/England/team_" + level + ".cli") << skill;
        EXPECT_EQ(scripts[1], "teams/France/team_" + level + ".cli") << skill;
    }
    // The skill of 5 expected here is the one the loop's last case left in the specification, not
    // capped in this text.
    EXPECT_EQ(spec.debug(),
              "MatchSpec { stadium: \"england\", hoops: \"hoopnorm\", teams: [\"England\", \"France\"], skill: 5, "
              "music: \"Intl\", sounds: None, desc: \"skyhp\" }");
    spec.sounds = "crowd";
    EXPECT_NE(spec.debug().find("sounds: Some(\"crowd\")"), std::string::npos);
}

TEST(Stadium, LightsTakeThreeArgumentsMissingAndTextOnesAsZero) {
    zvk_testing::TempDir dir;
    // Nearly every line tries a different case: two arguments, a text among numbers, four
    // arguments, an unknown entry and a number beyond float range. Good lines follow the refused
    // ones, so the values expected from them also show that the script runs on after an error.
    dir.write("stadium/x/gfx/lights.cli",
              "Lights.Sun.Colour 1 0.5\nLights.Sun.Dir 1 x 3\nLights.Kick.Colour 0.25 0.5 0.75 9\n"
              "Lights.Ambient.Colour 0.1 0.2 0.3\nNo.Such.Entry 1\nLights.Fill.Dir 1e300 2 3\n");
    auto vfs = Vfs::open(dir.path());
    ASSERT_TRUE(vfs);
    const auto lights = zvk_game::stadium::lights(*vfs, "stadium/x/gfx");
    ASSERT_TRUE(lights);
    EXPECT_EQ(lights->sun.colour, (std::array<float, 3>{1, 0.5f, 0}));
    // The console refuses a text where its row wants numbers: the line stores nothing.
    EXPECT_EQ(lights->sun.dir, (std::array<float, 3>{0, 0, 0}));
    // The fourth argument, 9, is dropped.
    EXPECT_EQ(lights->kick.colour, (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(lights->ambient, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(lights->fill.colour, (std::array<float, 3>{0, 0, 0}));
    // A number too large for single precision does not reach the renderer as infinity.
    EXPECT_EQ(lights->fill.dir, (std::array<float, 3>{0, 2, 3}));
    // A missing script gives no light set at all, which a caller can tell apart from a set of
    // zeros.
    EXPECT_FALSE(zvk_game::stadium::lights(*vfs, "stadium/none/gfx"));
}

TEST(Stadium, GroupFileTakesTheFirstFolderThatHasIt) {
    zvk_testing::TempDir dir;
    dir.write("b/wavyflags.cli", "x");
    dir.write("c/wavyflags.cli", "x");
    auto vfs = Vfs::open(dir.path());
    ASSERT_TRUE(vfs);
    // Folder "a" does not exist and is passed over without an error; "b" then wins over "c" by
    // order alone.
    const std::vector<std::string> folders = {"a", "b", "c"};
    EXPECT_EQ(zvk_game::stadium::group_file(*vfs, folders, "wavyflags.cli"), "b/wavyflags.cli");
    EXPECT_FALSE(zvk_game::stadium::group_file(*vfs, folders, "banner.fsh"));
}

TEST(Stadium, ReflectionNames) {
    // "Pool_REF" and "MOAT2" cover upper case, "reflect" falls short of the whole word
    // "reflection", and "ref_pool" has its mark at the wrong end.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Pool_REF", true}, {"castle_watergate", true}, {"reflect", false}, {"MOAT2", true},
        {"lakeside", true}, {"ref_pool", false}, {"Reflections", true}, {"grass", false}};
    for (const auto& [name, expected] : cases) EXPECT_EQ(zvk_game::stadium::is_reflection(name), expected) << name;
}

TEST(Stadium, EnvironmentOverrideAppliesItemsAndTellsItsError) {
    zvk_testing::ScopedEnv env;
    zvk_render::remaster::Settings settings;
    std::ostringstream log;
    // Unset explicitly, since the variable may be set in the environment the tests run in.
    env.set("ZVK_REMASTER", std::nullopt);
    zvk_game::stadium::apply_env(settings, log);
    EXPECT_EQ(log.str(), "");
    env.set("ZVK_REMASTER", "exposure=0.5");
    zvk_game::stadium::apply_env(settings, log);
    EXPECT_EQ(settings.exposure, 0.5f);
    EXPECT_EQ(log.str(), "");
    env.set("ZVK_REMASTER", "exposure");
    zvk_game::stadium::apply_env(settings, log);
    zvk_render::remaster::Settings other;
    // The expected reason is taken from the settings themselves, so this pins the prefix and the
    // line end without fixing the wording.
    EXPECT_EQ(log.str(), "ZVK_REMASTER: " + other.apply("exposure").error() + "\n");

    // A non-finite value is refused and the value stays as it was.
    log.str("");
    env.set("ZVK_REMASTER", "exposure=nan");
    zvk_game::stadium::apply_env(settings, log);
    EXPECT_EQ(settings.exposure, 0.5f);
    EXPECT_EQ(log.str(), "ZVK_REMASTER: exposure: not a finite number\n");
}

// Builds a model with one material and the given bounds. The material matters for the sky case:
// is_sky is false for a model with none.
GpuModel bounded(std::array<float, 3> lo, std::array<float, 3> hi, bool sky = false) {
    GpuModel m;
    m.materials.resize(1);
    if (sky) m.materials[0].uniform.flags[3] |= zvk_render::sky_bit;
    m.bounds = std::pair{lo, hi};
    return m;
}

TEST(Stadium, ProbeBoxIsTheMiddleHalfOfTheGroundWithoutSkyOrNonFiniteBounds) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const GpuModel ground = bounded({-100, 0, -40}, {100, 5, 40});
    const GpuModel wall = bounded({-20, 0, -60}, {300, 50, 0});
    // Far larger than the ground, so the box would visibly change if the sky were counted.
    const GpuModel sky = bounded({-5000, 0, -5000}, {5000, 10, 5000}, true);
    // The only finite value here on x or z is z = 20, which lies inside the ground's -40 to 40.
    // Adding this model must therefore leave the box as it was.
    const GpuModel odd = bounded({-inf, 0, nan}, {inf, 0, 20});
    GpuModel unbounded;
    unbounded.materials.resize(1);
    {
        const GpuModel* models[] = {&ground, &sky, &unbounded};
        // The ground alone counts: x from -100 to 100 gives -50 to 50, and z from -40 to 40 gives
        // -20 to 20.
        EXPECT_EQ(zvk_game::stadium::probe_box(models), (Box{{-50, 1, -20}, {50, 60, 20}}));
    }
    {
        // x over -100..300, z over -60..40.
        const GpuModel* models[] = {&ground, &wall, &odd};
        // On x the centre is 100 and a quarter of the width is 100, giving 0 to 200. On z the
        // centre is -10 and the quarter is 25, giving -35 to 15.
        EXPECT_EQ(zvk_game::stadium::probe_box(models), (Box{{0, 1, -35}, {200, 60, 15}}));
    }
    {
        // One model is left out as sky and the other for lack of bounds; with nothing counted
        // there is no box.
        const GpuModel* models[] = {&sky, &unbounded};
        EXPECT_FALSE(zvk_game::stadium::probe_box(models));
    }
}

}  // namespace
