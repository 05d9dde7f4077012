/*
 * Builds whole matches through new_match over a temporary data folder and checks which files the
 * set-up reads, in what order, and what a broken one does. The fixture keeps the user's own
 * settings out, each test writes just the data files it is about, and build() opens that folder
 * and returns the match with its console. Because build() opens the folder afresh on each call, a
 * test can rewrite a file between two builds and compare the results. The last test needs no data
 * and covers the path rule of tuning_team alone.
 */
#include "zvk_game/sim/setup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testing/match_texts.hpp"
#include "testing/qsp_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/heightmap.hpp"

namespace {

using zvk_assets::vfs::Vfs;
using zvk_game::sim::new_match;
using zvk_testing::ScopedEnv;
using zvk_testing::TempDir;

// No player's packs or settings reach these matches.
class Setup : public ::testing::Test {
protected:
    TempDir dir;
    TempDir data;
    ScopedEnv env;

    // The library and settings paths lie in `dir`, to which no test here writes. ZVK_MOMENTUM is
    // unset so that a value in the caller's shell cannot replace the default of 15 the momentum
    // test expects.
    void SetUp() override {
        env.set("ZVK_LIBRARY", (dir.path() / "library").string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_SETTINGS", (dir.path() / "settings.ron").string());
        env.set("ZVK_MOMENTUM", std::nullopt);
    }

    // The seed is 1 in each call, so two builds with the same teams differ only through the files
    // and the environment; the height map test relies on that when it compares state texts.
    zvk_game::sim::Built build(std::array<std::string, 2> teams = {"teams/A/team_1.cli", "teams/B/team_1.cli"}) {
        auto vfs = Vfs::open(data.path());
        EXPECT_TRUE(vfs.has_value());
        auto built = new_match(*vfs, teams, "england", "skyhp", 1);
        EXPECT_TRUE(built.has_value()) << (built ? "" : built.error());
        return std::move(*built);
    }
};

std::string control(int n) { return "AI.Control " + std::to_string(n) + " 1\n"; }

TEST_F(Setup, ScriptsRunInOrderAndLaterOnesWriteTheSecondTeam) {
    data.write("root/CLI/autoexec.cli", control(1));
    data.write("teams/A/team_1.cli", control(2));
    data.write("teams/B/team_1.cli", control(3));
    data.write("stadium/england/game/match.cli", control(4) + "AI.ShootingSkill 0.25\n");
    data.write("stadium/england/gfx/whisket.cli", control(5));
    data.write("match/skyhp/Challenge.cli", control(6));
    const auto [match, console] = build();
    const auto index = console.index("AI.Control");
    std::vector<double> order;
    // Each script gives the same command a different number, so the console's log shows the order
    // in which they ran.
    for (const auto& record : console.log)
        if (record.index == *index) order.push_back(record.values.at(0).num);
    EXPECT_EQ(order, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(console.args("AI.ShootingSkill", true).size(), 1u);
    EXPECT_EQ(console.args("AI.ShootingSkill", true)[0].num, 0.25);
    for (const auto& v : console.args("AI.ShootingSkill", false)) EXPECT_NE(v.num, 0.25);
}

TEST_F(Setup, MomentumFromTheEnvironmentOverTheSettings) {
    // Text that is no number, NaN and infinity all give the same 15 as an unset variable, while
    // "0" counts as a real value.
    const std::vector<std::pair<std::optional<std::string>, double>> cases = {
        {std::nullopt, 15.0}, {"0", 0.0}, {"7.5", 7.5}, {"abc", 15.0}, {"NaN", 15.0}, {"inf", 15.0}};
    for (const auto& [value, expected] : cases) {
        ScopedEnv local;
        local.set("ZVK_MOMENTUM", value);
        EXPECT_EQ(build().first.momentum, expected) << value.value_or("(unset)");
    }
}

TEST_F(Setup, SplineFilesFirstInByteOrderAndBrokenOnesAreFatal) {
    const zvk_testing::QspPoint p{{1, 2, 3}, {0, 0, 0, 1}};
    // This file holds a usable spline, so a spline in the first match would show that the wrong
    // file had been taken.
    data.write("stadium/england/gfx/b.qsp", zvk_testing::write_qsp({{"b", {p, p, p}}}));
    data.write("stadium/england/gfx/A.QSP", zvk_testing::write_qsp({{"a", {}}}));
    // "A.QSP" sorts first: its spline has no points, so there is no race.
    EXPECT_FALSE(build().first.spline.has_value());

    data.write("stadium/england/gfx/A.QSP", zvk_testing::write_qsp({{"a", {p, p}}}));
    EXPECT_TRUE(build().first.spline.has_value());

    // Half a file is found but does not parse. b.qsp is still whole beside it, so the error also
    // shows that the set-up does not move on to the next file.
    auto bytes = zvk_testing::write_qsp({{"a", {p, p}}});
    bytes.resize(bytes.size() / 2);
    data.write("stadium/england/gfx/A.QSP", bytes);
    auto vfs = Vfs::open(data.path());
    auto built = new_match(*vfs, {"a.cli", "b.cli"}, "england", "skyhp", 1);
    ASSERT_FALSE(built.has_value());
    // The reader's text after the file's name.
    EXPECT_EQ(built.error().rfind("stadium/england/gfx/A.QSP: ", 0), 0u) << built.error();
}

TEST_F(Setup, HeightMapThatIsNotFiniteFallsBackToTheFrontEndOne) {
    std::vector<double> flat(zvk_formats::heightmap::numbers, 3.0);
    std::vector<double> broken(zvk_formats::heightmap::numbers, 1.0);
    broken[17] = std::nan("");
    const std::string without = build().first.state_text();
    data.write("stadium/sum_fe/gfx/heightmap.csv", zvk_testing::write_heightmap(flat));
    const std::string fallback = build().first.state_text();
    // Without this check the last comparison would prove nothing: the front-end map must visibly
    // change the state.
    EXPECT_NE(fallback, without);
    data.write("stadium/england/gfx/heightmap.csv", zvk_testing::write_heightmap(broken));
    EXPECT_EQ(build().first.state_text(), fallback);
}

TEST(SetupNames, TuningTeamIsTheSecondComponent) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"teams/England/team_1.cli", "England"}, {"teams\\France\\team_0.cli", "France"},
        {"teams/Wales", "Wales"},                  {"team.cli", ""},
        {"a\\b/c", "b"},                           {"/x/y", "x"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(zvk_game::sim::tuning_team(path), name) << path;
}

}  // namespace
