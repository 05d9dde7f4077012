// A shot of one rider on its flying clip: the shot frames the sphere round
// the model's box, so a broom far longer than the rider leaves a speck.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"

namespace zvk_testing::game_data {
namespace {

class RiderShot : public Suite {};

TEST_F(RiderShot, TheRiderAndBroomFillTheirShot) {
    const auto out = path("s.png");
    const Outcome run = run_game({"shot", "teams/England/chaser1.fpm", "--anim", "root/Anims/med_common.fas", "--clip",
                                  "med_na_na_fly_c", "--out", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto p = read_png(out);
    ASSERT_TRUE(p) << p.error();
    ASSERT_EQ(p->width, 1280u);
    ASSERT_EQ(p->height, 720u);

    // Everything apart from the clear colour of the corner is the figure.
    const std::uint8_t* clear = p->pixels.data();
    std::size_t covered = 0;
    for (std::size_t i = 0; i < p->pixels.size(); i += 4) {
        int apart = 0;
        for (std::size_t c = 0; c < 3; ++c) apart = std::max(apart, std::abs(p->pixels[i + c] - int{clear[c]}));
        covered += apart > 8;
    }
    const double share = static_cast<double>(covered) / (1280.0 * 720.0);
    // The broom that set the box of the first riders left them 6.8 %.
    EXPECT_GT(share, 0.09);
    EXPECT_LT(share, 0.5);
}

}  // namespace
}  // namespace zvk_testing::game_data
