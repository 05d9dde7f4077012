// The arena's probe bake on the software driver: the box, the grid and the
// stadium's lights reach the renderer, in the remastered look only.

#include <gtest/gtest.h>

#include "testing/render_fixture.hpp"
#include "testing/scoped_env.hpp"
#include "zvk_game/arena/arena.hpp"
#include "zvk_render/remaster/lighting.hpp"

namespace {

// Calls the bake directly on a hand-built arena and match, so no game data is loaded. What the
// bake did is read back from the renderer's `lighting` and `lights`, and from the text on stderr.
class ArenaBake : public zvk_render::testing::RenderTest {
protected:
    // Wide hoops, so the box is theirs; one stadium model without meshes.
    zvk_game::arena::Arena arena() {
        zvk_game::arena::Arena a;
        a.stadium.emplace_back();
        a.stadium[0].materials.resize(1);
        a.stadium[0].transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        a.stadium[0].bounds = std::pair{std::array<float, 3>{-100, 0, -80}, std::array<float, 3>{100, 10, 80}};
        // The sun comes first, then the fill. Their values differ from each other, so the checks
        // on sun colour and fill direction can tell whether the arena's own lights arrived.
        a.lights = zvk_game::stadium::Lights{{{0.9f, 0.8f, 0.7f}, {0, 1, 1}}, {{0.1f, 0.2f, 0.3f}, {1, 0, 0}}, {}, {0.3f, 0.3f, 0.3f}};
        return a;
    }

    zvk_sim::world::Match match() {
        zvk_sim::world::Match m{zvk_sim::console::Console{}, 1};
        // Hoops 0 to 2 stand at x -97.5 and 3 to 5 at 97.5, each three at z 0, 5 and 10. The
        // expected box follows from these numbers, so moving a hoop changes the probe test below.
        for (std::size_t h = 0; h < 6; ++h) m.hoops[h].pos = {h < 3 ? -97.5 : 97.5, 10.0, (h % 3) * 5.0};
        return m;
    }
};

TEST_F(ArenaBake, TheRemasteredLookBakesNineByThreeBySevenOverTheHoops) {
    zvk_testing::ScopedEnv env;
    // Clears any grid set in the surrounding environment, which would replace the standard one.
    env.set("ZVK_PROBE_GRID", std::nullopt);
    zvk_render::Renderer& r = make_renderer();
    const auto a = arena();
    const auto m = match();
    // Without the remastered look the bake returns before it touches the lights, so the renderer
    // keeps its default sun. The second call below differs only in that flag.
    a.bake_probes(gpu, r, m);
    EXPECT_EQ(r.lighting, nullptr);
    EXPECT_EQ(r.lights.sun.colour, (zvk_render::Lights{}.sun.colour));

    r.remastered = true;
    a.bake_probes(gpu, r, m);
    ASSERT_NE(r.lighting, nullptr);
    const auto& probes = r.lighting->baked_probes;
    ASSERT_TRUE(probes);
    // The low corner lies 60 beyond the hoops: -97.5 - 60 = -157.5 in x and 0 - 60 = -60 in z.
    EXPECT_EQ(probes->grid.lo, (zvk_render::remaster::Vec4{-157.5f, 1, -60, 1}));
    EXPECT_EQ(probes->grid.count, (zvk_render::remaster::Vec4{9, 3, 7, 0}));
    // Probes sit on both ends of an axis, so nine of them leave eight gaps: x runs from -157.5 to
    // 157.5, 315 / 8 = 39.375 apart. Three in height leave two gaps of 29.5.
    EXPECT_FLOAT_EQ(probes->grid.step[0], 315.0f / 8);
    EXPECT_FLOAT_EQ(probes->grid.step[1], 59.0f / 2);
    // 189 is 9 * 3 * 7, the number of probes.
    EXPECT_EQ(probes->grid.sky_row, 189u);
    EXPECT_EQ(r.lights.sun.colour, (std::array<float, 3>{0.9f, 0.8f, 0.7f}));
    EXPECT_EQ(r.lights.fill.direction, (std::array<float, 3>{1, 0, 0}));
}

// ZVK_PROBE_GRID gives another grid; a value it does not take is told and
// leaves the standard one.
TEST_F(ArenaBake, TheProbeGridSwitch) {
    zvk_testing::ScopedEnv env;
    zvk_render::Renderer& r = make_renderer();
    r.remastered = true;
    const auto a = arena();
    const auto m = match();
    struct Case {
        const char* value;
        zvk_render::remaster::Vec4 count;
        bool told;
    };
    // 64 is the largest count taken. "2x1" ends before a third number, "2x1x3x4" still has an 'x'
    // after it, and 0 and 65 are out of range. In "2X1x3" the capital does not separate, so "2X1"
    // is read as one number and fails.
    for (const Case& c : {Case{"2x1x3", {2, 1, 3, 0}, false}, Case{"64x1x1", {64, 1, 1, 0}, false},
                          Case{"2x1", {9, 3, 7, 0}, true}, Case{"2x1x3x4", {9, 3, 7, 0}, true},
                          Case{"0x1x1", {9, 3, 7, 0}, true}, Case{"65x1x1", {9, 3, 7, 0}, true},
                          Case{"2X1x3", {9, 3, 7, 0}, true}, Case{"", {9, 3, 7, 0}, true}}) {
        env.set("ZVK_PROBE_GRID", c.value);
        // Capture starts just before the bake and ends right after it, so each case sees its own
        // output only.
        testing::internal::CaptureStderr();
        a.bake_probes(gpu, r, m);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r.lighting && r.lighting->baked_probes) << c.value;
        EXPECT_EQ(r.lighting->baked_probes->grid.count, c.count) << c.value;
        const std::string told = std::string("ZVK_PROBE_GRID: ") + c.value + ": the grid is NxMxK, each 1 to 64\n";
        // The complaint has to come first, since the grid is chosen before the bake and the
        // summary line is printed after it.
        EXPECT_EQ(err.starts_with(told), c.told) << err;
        // The summary gives the product of the grid in use: 6 for "2x1x3", 189 when the value is
        // turned down.
        const auto n = static_cast<std::uint32_t>(c.count[0] * c.count[1] * c.count[2]);
        EXPECT_NE(err.find("light probes: " + std::to_string(n) + " over "), std::string::npos) << err;
    }
}

}  // namespace
