// The arena's probe bake on the software driver: the box, the grid and the
// stadium's lights reach the renderer, in the remastered look only.

#include <gtest/gtest.h>

#include "testing/render_fixture.hpp"
#include "zvk_game/arena/arena.hpp"
#include "zvk_render/remaster/lighting.hpp"

namespace {

class ArenaBake : public zvk_render::testing::RenderTest {
protected:
    // Wide hoops, so the box is theirs; one stadium model without meshes.
    zvk_game::arena::Arena arena() {
        zvk_game::arena::Arena a;
        a.stadium.emplace_back();
        a.stadium[0].materials.resize(1);
        a.stadium[0].transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        a.stadium[0].bounds = std::pair{std::array<float, 3>{-100, 0, -80}, std::array<float, 3>{100, 10, 80}};
        a.lights = zvk_game::stadium::Lights{{{0.9f, 0.8f, 0.7f}, {0, 1, 1}}, {{0.1f, 0.2f, 0.3f}, {1, 0, 0}}, {}, {0.3f, 0.3f, 0.3f}};
        return a;
    }

    zvk_sim::world::Match match() {
        zvk_sim::world::Match m{zvk_sim::console::Console{}, 1};
        for (std::size_t h = 0; h < 6; ++h) m.hoops[h].pos = {h < 3 ? -97.5 : 97.5, 10.0, (h % 3) * 5.0};
        return m;
    }
};

TEST_F(ArenaBake, TheRemasteredLookBakesNineByThreeBySevenOverTheHoops) {
    zvk_render::Renderer& r = make_renderer();
    const auto a = arena();
    const auto m = match();
    a.bake_probes(gpu, r, m);
    EXPECT_EQ(r.lighting, nullptr);
    EXPECT_EQ(r.lights.sun.colour, (zvk_render::Lights{}.sun.colour));

    r.remastered = true;
    a.bake_probes(gpu, r, m);
    ASSERT_NE(r.lighting, nullptr);
    const auto& probes = r.lighting->baked_probes;
    ASSERT_TRUE(probes);
    EXPECT_EQ(probes->grid.lo, (zvk_render::remaster::Vec4{-157.5f, 1, -60, 1}));
    EXPECT_EQ(probes->grid.count, (zvk_render::remaster::Vec4{9, 3, 7, 0}));
    EXPECT_FLOAT_EQ(probes->grid.step[0], 315.0f / 8);
    EXPECT_FLOAT_EQ(probes->grid.step[1], 59.0f / 2);
    EXPECT_EQ(probes->grid.sky_row, 189u);
    EXPECT_EQ(r.lights.sun.colour, (std::array<float, 3>{0.9f, 0.8f, 0.7f}));
    EXPECT_EQ(r.lights.fill.direction, (std::array<float, 3>{1, 0, 0}));
}

}  // namespace
