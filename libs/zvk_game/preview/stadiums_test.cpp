// The stadiums the look editor offers, from the game data's model files.
#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"
#include "zvk_game/preview/preview.hpp"

namespace {

// Each rejected file breaks one rule: z has three parts, w another model name, teams another root
// and v another extension. The two files of a must give one entry, and y shows that the third
// folder is free.
TEST(PreviewStadiums, FourPartNamesEndingInTheStadiumModelSortedWithoutCase) {
    zvk_testing::TempDir dir;
    for (const char* file : {"stadium/x/gfx/stadium.fpm", "stadium/y/lod/stadium.fpm", "stadium/z/stadium.fpm",
                             "stadium/w/gfx/seats.fpm", "stadium/B/gfx/stadium.fpm", "stadium/a/lod/stadium.fpm",
                             "stadium/a/gfx/stadium.fpm", "teams/x/gfx/stadium.fpm", "stadium/v/gfx/stadium.txt"})
        dir.write(file, "x");
    auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    // Sorted without regard to case, each name as the file system spells it.
    EXPECT_EQ(zvk_game::preview::MatchPreview::stadiums(*vfs), (std::vector<std::string>{"a", "B", "x", "y"}));

}

// With yaw 90 and pitch 0 the whole distance lies along x: 1 + 10 = 11.
TEST(PreviewStadiums, TheOrbitLooksAtItsTargetFromItsAngles) {
    zvk_game::preview::Orbit orbit;
    orbit.yaw = 90;
    orbit.pitch = 0;
    orbit.distance = 10;
    orbit.target = {1, 2, 3};
    const auto camera = zvk_game::preview::orbit_camera(orbit);
    EXPECT_NEAR(camera.eye[0], 11, 1e-5);
    EXPECT_NEAR(camera.eye[1], 2, 1e-5);
    EXPECT_NEAR(camera.eye[2], 3, 1e-5);
    orbit.yaw = 0;
    orbit.pitch = 90;
    const auto above = zvk_game::preview::orbit_camera(orbit);
    // At pitch 90 the distance is all height: 2 + 10 = 12.
    EXPECT_NEAR(above.eye[1], 12, 1e-5);
    orbit.pitch = 0;
    // Yaw 0 at the horizon moves the eye back along z: 3 - 10 = -7.
    EXPECT_NEAR(zvk_game::preview::orbit_camera(orbit).eye[2], -7, 1e-5);
    EXPECT_EQ(camera.target, orbit.target);
    EXPECT_FLOAT_EQ(camera.fov_y, 0.8726646f);
    EXPECT_EQ(camera.near, 0.5f);
    EXPECT_EQ(camera.far, 4000.0f);
}

}  // namespace
