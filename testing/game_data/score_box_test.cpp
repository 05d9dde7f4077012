// The HUD's score boxes show digits: the numeral pictures hold drawn
// digits, and a headless match picture shows them inside both boxes, each
// box in its team's colour with the drawn power marker beside it.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "testing/game_data/numerals.hpp"
#include "testing/game_data/suite.hpp"

namespace zvk_testing::game_data {
namespace {

TEST(Numerals, EachPictureIsItsDigitOnAClearGround) {
    const auto pictures = numeral_pictures();
    ASSERT_TRUE(pictures) << pictures.error();
    for (std::size_t d = 0; d < 10; ++d) {
        const auto& rgba = (*pictures)[d];
        ASSERT_EQ(rgba.size(), std::size_t{numeral_side} * numeral_side * 4);
        std::size_t clear = 0;
        std::size_t solid = 0;
        for (std::size_t k = 3; k < rgba.size(); k += 4) {
            clear += rgba[k] == 0;
            solid += rgba[k] == 255;
        }
        EXPECT_EQ(rgba[3], 0) << d;  // the corner
        EXPECT_GT(clear, rgba.size() / 16) << d;
        EXPECT_GT(solid, rgba.size() / 80) << d;
        for (std::size_t e = 0; e < d; ++e) EXPECT_NE(rgba, (*pictures)[e]) << d << " looks like " << e;
    }
}

// The HUD steps its digit cells evenly, so a digit drawn off its picture's
// middle shows as an uneven gap in a score.
TEST(Numerals, EachDigitStandsInTheMiddleOfItsPicture) {
    const auto pictures = numeral_pictures();
    ASSERT_TRUE(pictures) << pictures.error();
    for (std::size_t d = 0; d < 10; ++d) {
        const auto& rgba = (*pictures)[d];
        std::uint32_t left = numeral_side, right = 0;
        for (std::uint32_t y = 0; y < numeral_side; ++y)
            for (std::uint32_t x = 0; x < numeral_side; ++x)
                if (rgba[(std::size_t{y} * numeral_side + x) * 4 + 3] > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_LE(left, right) << d;
        const double middle = (left + right + 1) / 2.0;
        EXPECT_NEAR(middle, numeral_side / 2.0, 2.0) << d << ": ink from " << left << " to " << right;
    }
}

class ScoreBoxes : public Suite {};

TEST_F(ScoreBoxes, HeadlessMatchPictureShowsDigitsInTeamBoxesBesideMarkers) {
    const auto out = path("m.png");
    const Outcome run = run_game({"play", "--time", "10", "--out", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto p = read_png(out);
    ASSERT_TRUE(p) << p.error();
    ASSERT_EQ(p->width, 1280u);
    ASSERT_EQ(p->height, 720u);

    // The "Score" elements' boxes at 1280 x 720.
    for (const auto& [x0, x1] : {std::pair{262u, 421u}, std::pair{859u, 1018u}}) {
        std::map<std::uint32_t, std::size_t> colours;
        std::vector<const std::uint8_t*> pixels;
        for (std::uint32_t y = 70; y <= 125; ++y)
            for (std::uint32_t x = x0; x <= x1; ++x) {
                const std::uint8_t* c = &p->pixels[(std::size_t{y} * p->width + x) * 4];
                pixels.push_back(c);
                ++colours[std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2]];
            }
        std::uint32_t main = 0;
        std::size_t most = 0;
        for (const auto& [rgb, n] : colours)
            if (n > most) std::tie(main, most) = std::pair{rgb, n};
        std::size_t apart = 0;
        for (const std::uint8_t* c : pixels) {
            const int dr = std::abs(c[0] - static_cast<int>(main >> 16));
            const int dg = std::abs(c[1] - static_cast<int>(main >> 8 & 0xff));
            const int db = std::abs(c[2] - static_cast<int>(main & 0xff));
            apart += std::max({dr, dg, db}) > 16;
        }
        const double share = static_cast<double>(apart) / static_cast<double>(pixels.size());
        EXPECT_GT(share, 0.05) << "box at x " << x0;
        EXPECT_LT(share, 0.95) << "box at x " << x0;
    }

    // The panels take their team's colour through the rim: England's bar
    // is orange, France's blue. A rim drawn solid hides both.
    const auto share_of = [&](std::uint32_t x0, std::uint32_t x1, auto hue) {
        std::size_t n = 0, in = 0;
        for (std::uint32_t y = 70; y <= 125; ++y)
            for (std::uint32_t x = x0; x <= x1; ++x, ++n) {
                const std::uint8_t* c = &p->pixels[(std::size_t{y} * p->width + x) * 4];
                in += hue(c[0], c[1], c[2]);
            }
        return static_cast<double>(in) / static_cast<double>(n);
    };
    const auto orange = [](int r, int g, int b) { return r > g + 60 && g > b + 20; };
    const auto blue = [](int r, int, int b) { return b > r + 40; };
    EXPECT_GT(share_of(262, 421, orange), 0.15) << "England's box";
    EXPECT_LT(share_of(262, 421, blue), 0.05) << "England's box";
    EXPECT_GT(share_of(859, 1018, blue), 0.15) << "France's box";
    EXPECT_LT(share_of(859, 1018, orange), 0.05) << "France's box";

    // Ten seconds in, both powers are still low, so each marker stands
    // just beside its box: drawn, it is many colours; flat, one.
    for (const auto& [x0, x1] : {std::pair{440u, 475u}, std::pair{805u, 840u}}) {
        std::set<std::uint32_t> colours;
        for (std::uint32_t y = 75; y <= 120; ++y)
            for (std::uint32_t x = x0; x <= x1; ++x) {
                const std::uint8_t* c = &p->pixels[(std::size_t{y} * p->width + x) * 4];
                colours.insert(std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2]);
            }
        EXPECT_GT(colours.size(), 20u) << "marker at x " << x0;
    }
}

}  // namespace
}  // namespace zvk_testing::game_data
