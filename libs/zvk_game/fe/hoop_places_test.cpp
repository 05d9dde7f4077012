// The backdrop's hoops follow the goal scale and height of its match script.

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"
#include "zvk_game/fe/hoop_places.hpp"

namespace {

// Hoops 0 and 3 stand for the two ends: their x and z have opposite signs, their height is the
// same.
TEST(HoopPlaces, FollowTheMatchScriptElseScaleOneAndHeightZero) {
    struct Case {
        std::string name;
        std::optional<std::string> script;
        std::array<float, 3> first, fourth;  // the translations of hoops 0 and 3
    };
    // The scale multiplies x and the height is added to y: 97.5 * 0.5 = 48.75 and 3.75 + 20 =
    // 23.75, while z stays at 7.5 either way. In the last case "two" is no number, so the scale
    // stays 1 but the height still counts.
    const std::vector<Case> cases = {
        {"no script", std::nullopt, {97.5f, 3.75f, -7.5f}, {-97.5f, 3.75f, 7.5f}},
        {"scale and height", "Pitch.ScaleGoals 0.5\nPitch.GoalHeight 20\n", {48.75f, 23.75f, -7.5f},
         {-48.75f, 23.75f, 7.5f}},
        {"height only", "Pitch.GoalHeight 2\n", {97.5f, 5.75f, -7.5f}, {-97.5f, 5.75f, 7.5f}},
        {"a broken line leaves the rest", "Pitch.ScaleGoals two\nPitch.GoalHeight 1\n", {97.5f, 4.75f, -7.5f},
         {-97.5f, 4.75f, 7.5f}},
    };
    for (const Case& c : cases) {
        zvk_testing::TempDir dir;
        dir.write("README", std::string_view("data"));
        if (c.script) dir.write(zvk_game::fe::kBackdropMatchScript, *c.script);
        auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
        ASSERT_TRUE(vfs) << vfs.error().text();
        const auto places = zvk_game::fe::hoop_places(*vfs);
        for (const auto& [i, want] : {std::pair{0, c.first}, std::pair{3, c.fourth}}) {
            // The translation sits in elements 12 to 14.
            const auto& m = places[static_cast<std::size_t>(i)];
            EXPECT_EQ((std::array<float, 3>{m[12], m[13], m[14]}), want) << c.name << ", hoop " << i;
            // The goal scale moves the hoops but must not resize them.
            EXPECT_EQ(m[0], 1.0f) << c.name;
            EXPECT_EQ(m[15], 1.0f) << c.name;
        }
    }
}

}  // namespace
