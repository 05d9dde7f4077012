#include "zvk_sim/pitch.hpp"

#include <gtest/gtest.h>

#include "zvk_sim/console.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::pitch;

TEST(Pitch, DefaultFloorBandAndRamp) {
    const console::Console c;
    const Pitch p(c, {});
    ASSERT_EQ(p.maps.size(), 3u);
    EXPECT_EQ(p.map_index, 0u);
    EXPECT_EQ(p.max_height, 5.0);  // the console's own default
    const HeightGraph g(c);
    for (double x : {-120.0, -82.5, -40.0, 0.0, 12.5, 60.0, 97.5, 150.0}) {
        for (double z : {-60.0, 0.0, 30.0}) {
            EXPECT_EQ(p.floor({x, 0, z}), 20.0) << x;
            EXPECT_EQ(p.clamped_floor({x, 0, z}), 20.0) << x;
        }
    }
    // The band at the middle runs from 20 to 25, at the ends it closes.
    EXPECT_EQ(p.end_ramp(25.0, {0, 0, 0}), 25.0);
    EXPECT_EQ(p.end_ramp(25.0, {82.5, 0, 0}), 20.0);
    EXPECT_EQ(p.end_ramp(25.0, {-90.0, 0, 0}), 20.0);
    const double mid = p.end_ramp(25.0, {47.5, 0, 3});  // D = 35: half way along the ramp
    EXPECT_GT(mid, 20.0);
    EXPECT_LT(mid, 25.0);
    // wave[0] is -0.5 whatever the sines, so phase 0 lifts a quarter of the band.
    EXPECT_EQ(g.wave[0], -0.5);
    EXPECT_EQ(p.offset(g, {0, 0, 0}), 1.25);
    EXPECT_EQ(p.offset(g, {85, 0, 0}), 0.0);
}

TEST(Pitch, WaveOffsetAtPhases) {
    const console::Console c;
    const Pitch p(c, {});
    HeightGraph g(c);
    g.wave_phase = 1.0;  // reads wave[0] with f = 0
    EXPECT_EQ(p.offset(g, {0, 0, 0}), 1.25);
    g.wave_phase = 0.5;
    EXPECT_EQ(p.offset(g, {0, 0, 0}), (g.wave[128] + 1.0) * 2.5);
    g.wave_phase = 0.25 + 1.0 / 512;  // half way between entries 64 and 65
    EXPECT_DOUBLE_EQ(p.offset(g, {0, 0, 0}), ((0.5 * g.wave[65] + 0.5 * g.wave[64]) + 1.0) * 2.5);
}

TEST(Pitch, ConsoleChoosesMapAndHeights) {
    console::Console c;
    ASSERT_TRUE(c.run("Pitch.DefaultHeightMap", "7"));
    ASSERT_TRUE(c.run("Pitch.GoalHeight", "30"));
    ASSERT_TRUE(c.run("Pitch.HeightMapHeight", "10"));
    EXPECT_EQ(Pitch(c, {}).map_index, 2u);
    EXPECT_EQ(Pitch(c, {}).floor({0, 0, 0}), 30.0);
    ASSERT_TRUE(c.run("Pitch.DefaultHeightMap", "-3"));
    EXPECT_EQ(Pitch(c, {}).map_index, 0u);
}

TEST(Pitch, FloorInterpolatesAndExtrapolatesAtTheEdge) {
    const console::Console c;
    Map m{};
    for (std::size_t i = 0; i < 20; ++i)
        for (std::size_t j = 0; j < 10; ++j) m[i][j] = static_cast<double>(i);  // rises along x
    const Pitch p(c, {m});
    // Row i stands at x = -97.5 + 9.75 i; value i gives i * 15 + 5.
    EXPECT_EQ(p.floor({-97.5, 0, 0}), 5.0);
    EXPECT_DOUBLE_EQ(p.floor({-97.5 + 9.75 * 3, 0, 0}), 50.0);
    // At x = Hx, row 18 with a = 2: extrapolated to value 20.
    EXPECT_EQ(p.floor({97.5, 0, 0}), 20.0 * 15 + 5);
}

TEST(Pitch, MapsOfTheWrongShapeAreRefused) {
    MapRows good(20, std::vector<double>(10, 1.0));
    MapRows short_rows(19, std::vector<double>(10, 1.0));
    MapRows narrow = good;
    narrow[7].resize(9);
    EXPECT_TRUE(check_maps({good, good}));
    const auto a = check_maps({good, short_rows});
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().text(), "height map 1: 19 rows, expected 20");
    const auto b = check_maps({narrow});
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().text(), "height map 0: row 7 has 9 values, expected 10");
}

}  // namespace
