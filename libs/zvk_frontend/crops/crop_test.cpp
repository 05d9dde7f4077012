/*
 * Tests the "crop:" references, the polygon cut and the texture built from it. The cut is compared
 * with hand-drawn masks for small shapes and with reference_cut, a plain version of the same
 * even-odd rule, for awkward ones. Pictures come from opaque, and mask turns their alpha bytes
 * into rows of text that are easy to compare and to read in a failure.
 */
#include "zvk_frontend/crops/crop.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "zvk_assets/remaster.hpp"

namespace zvk_frontend::crops {
namespace {

// The even-odd test pixel by pixel, edge by edge, as the cut is defined.
void reference_cut(const Crop& crop, std::vector<std::uint8_t>& pixels, std::uint32_t w, std::uint32_t h, Point scale) {
    // The same early exit as the cut, so that both leave the picture alone for fewer than three
    // points.
    if (w == 0 || h == 0 || crop.points.size() < 3) return;
    const auto& p = crop.points;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const float px = (static_cast<float>(x) + 0.5f) / scale.x;
            const float py = (static_cast<float>(y) + 0.5f) / scale.y;
            bool inside = false;
            for (std::size_t i = 0; i < p.size(); ++i) {
                const std::size_t j = i == 0 ? p.size() - 1 : i - 1;
                // Strictly-greater on both ends makes a corner lying exactly on the row count for
                // one side only, and horizontal edges drop out. The edges that are left have
                // different y values, so finite corners give no division by zero.
                if ((p[i].y > py) != (p[j].y > py)) {
                    const float xc = (p[j].x - p[i].x) * (py - p[i].y) / (p[j].y - p[i].y) + p[i].x;
                    // A NaN compares false, so such a crossing doesn't flip the state. Crop::cut
                    // gets the same result by leaving it out of its sorted list.
                    if (xc > px) inside = !inside;
                }
            }
            if (inside == crop.outside) pixels[(std::size_t{y} * w + x) * 4 + 3] = 0;
        }
}

// Alpha is 255 and the colour bytes vary with their position, so a write to the wrong byte is
// likely to show.
std::vector<std::uint8_t> opaque(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : i * 7);
    return px;
}

// The kept pixels as a picture of '#' (alpha left) and '.' (cleared).
std::vector<std::string> mask(const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t h) {
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < h; ++y) {
        std::string row;
        for (std::uint32_t x = 0; x < w; ++x) row += px[(std::size_t{y} * w + x) * 4 + 3] ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Corners alternate between radius 30 and 12 around (32, 32), so 100 corners make 50 spikes, with
// many crossings on a row. The shape stays between 2 and 62 and fits a 64 x 64 picture.
Crop star(std::size_t corners) {
    Crop c{"t", {}, false};
    for (std::size_t i = 0; i < corners; ++i) {
        const double a = 2 * 3.14159265358979 * static_cast<double>(i) / static_cast<double>(corners);
        const double r = i % 2 ? 12.0 : 30.0;
        c.points.push_back({static_cast<float>(32 + r * std::cos(a)), static_cast<float>(32 + r * std::sin(a))});
    }
    return c;
}

TEST(CropReference, NamesAndSpecs) {
    struct Case {
        const char* reference;
        std::optional<std::string> name;
    };
    // An empty name is still a name: "crop:" gives an empty string, while a missing prefix gives
    // nullopt.
    for (const Case& c : {Case{"crop:logo", "logo"}, Case{"crop:", ""}, Case{"crop", std::nullopt},
                          Case{"Crop:logo", std::nullopt}, Case{"crop:a:b", "a:b"}, Case{"xcrop:a", std::nullopt}}) {
        EXPECT_EQ(name(c.reference), c.name) << c.reference;
        if (c.name) {
            EXPECT_EQ(spec(*c.name), c.reference);
        }
    }
}

TEST(CropCut, RectangleKeepsItsLeftAndTopSidesOnly) {
    // Sides through pixel centres: x = 1.5 and y = 1.5 are inside,
    // x = 4.5 and y = 3.5 outside; the horizontal edges never flip.
    const Crop rect{"t", {{1.5f, 1.5f}, {4.5f, 1.5f}, {4.5f, 3.5f}, {1.5f, 3.5f}}, false};
    auto px = opaque(6, 5);
    const auto colours = px;
    rect.cut(px, 6, 5, {1, 1});
    // On row 1 the sides cross at 1.5 and 4.5. Pixel 1 has its centre at 1.5 and only 4.5 beyond
    // it, an odd count, so it is kept; pixel 4, centred on 4.5, has none beyond and is cleared.
    EXPECT_EQ(mask(px, 6, 5), (std::vector<std::string>{"......", ".###..", ".###..", "......", "......"}));
    for (std::size_t i = 0; i < px.size(); ++i)
        if (i % 4 != 3) {
            ASSERT_EQ(px[i], colours[i]) << "colours stay";
        }

    Crop inverse = rect;
    inverse.outside = true;
    auto out = opaque(6, 5);
    inverse.cut(out, 6, 5, {1, 1});
    EXPECT_EQ(mask(out, 6, 5), (std::vector<std::string>{"######", "#...##", "#...##", "######", "######"}));
}

TEST(CropCut, TwiceTheOldSizeIsCutAlongTheSameOutline) {
    const Crop rect{"t", {{1, 1}, {3, 1}, {3, 2}, {1, 2}}, false};
    auto small = opaque(4, 3);
    rect.cut(small, 4, 3, {1, 1});
    auto big = opaque(8, 6);
    rect.cut(big, 8, 6, {2, 2});
    const auto s = mask(small, 4, 3);
    const auto b = mask(big, 8, 6);
    // Big pixels 2 and 3 have centres at 2.5 / 2 = 1.25 and 3.5 / 2 = 1.75, both within small
    // pixel 1, so they must share its fate.
    for (std::uint32_t y = 0; y < 6; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(b[y][x], s[y / 2][x / 2]) << x << "," << y;
}

TEST(CropCut, CutsTheSamePixelsAsTheEdgeByEdgeTest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Crop crop;
        Point scale;
    };
    // A zero x scale puts the centres at infinity, with nothing beyond them. A negative one puts
    // them left of the whole star, where the count is even; both clear the picture. With the
    // infinite corner, the edge from y 4 to 30 works out as NaN and is ignored, while the one from
    // 30 to 60 crosses at plus infinity.
    const std::vector<Case> cases = {
        {"star of 100", star(100), {1, 1}},
        {"star, outside, scaled", Crop{"t", star(100).points, true}, {1.5f, 0.75f}},
        {"self-crossing bow tie", Crop{"t", {{4, 4}, {60, 60}, {60, 4}, {4, 60}}, false}, {1, 1}},
        {"pentagram", Crop{"t", {{32, 2}, {50, 60}, {3, 22}, {61, 22}, {14, 60}}, false}, {1, 1}},
        {"corner not a number", Crop{"t", {{4, 4}, {nan, 30}, {60, 60}, {4, 60}}, false}, {1, 1}},
        {"infinite corner", Crop{"t", {{4, 4}, {inf, 30}, {4, 60}}, false}, {1, 1}},
        {"zero scale", star(10), {0, 1}},
        {"negative scale", star(10), {-1, 1}},
    };
    for (const Case& c : cases) {
        auto fast = opaque(64, 64);
        auto slow = fast;
        c.crop.cut(fast, 64, 64, c.scale);
        reference_cut(c.crop, slow, 64, 64, c.scale);
        EXPECT_EQ(mask(fast, 64, 64), mask(slow, 64, 64)) << c.what;
        EXPECT_EQ(fast, slow) << c.what;
    }
}

TEST(CropCut, TooFewPointsOrNoPixelsLeaveThePicture) {
    const auto before = opaque(4, 4);
    // Two points enclose nothing, so without the early return a crop with outside false would
    // clear the whole picture.
    for (const Crop& c : {Crop{"t", {}, false}, Crop{"t", {{0, 0}, {4, 4}}, false}, Crop{"t", {{0, 0}, {4, 4}}, true}}) {
        auto px = before;
        c.cut(px, 4, 4, {1, 1});
        EXPECT_EQ(px, before);
    }
    std::vector<std::uint8_t> none;
    star(10).cut(none, 0, 0, {1, 1});
    // A buffer shorter than its size says: only the rows it holds are cut.
    auto short_rows = opaque(64, 64);
    // 2563 bytes hold 10 rows of 256 and 3 bytes over, so the cut must stop after row 10 although
    // the height says 64.
    short_rows.resize(64 * 4 * 10 + 3);
    star(100).cut(short_rows, 64, 64, {1, 1});
}

TEST(CropApply, RebuildsTheChainAndLeavesTheSource) {
    zvk_assets::texture::Texture src;
    src.name = "frontend/menu/logo.fsh";
    src.width = 8;
    src.height = 4;
    src.levels = {opaque(8, 4)};
    const auto copy = src;

    // Two points cut nothing, which leaves the copied name and size and the rebuilt chain to be
    // checked alone.
    const Crop two{"t", {{0, 0}, {1, 1}}, false};
    const auto same = two.apply(src, {8, 4});
    EXPECT_EQ(same.name, src.name);
    EXPECT_EQ(same.width, 8u);
    EXPECT_EQ(same.height, 4u);
    EXPECT_EQ(same.levels, zvk_assets::remaster::mip_chain(8, 4, src.levels[0]));

    // Old size 4 x 2: the picture is twice it; the left half is kept.
    const Crop left{"t", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, false};
    // The scale is 8 / 4 = 2, so the side at x = 2 falls between pixel 3, centred at 1.75, and
    // pixel 4, centred at 2.25.
    const auto cut = left.apply(src, {4, 2});
    ASSERT_EQ(cut.levels.size(), zvk_assets::remaster::mip_level_count(8, 4));
    EXPECT_EQ(mask(cut.levels[0], 8, 4), (std::vector<std::string>{"####....", "####....", "####....", "####...."}));
    EXPECT_EQ(src.levels, copy.levels);

    // An old size of 0 by 0 acts as 1 by 1.
    const Crop half{"t", {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}}, false};
    // With an old width of 1 the scale is 8, and the side at 0.5 lands in the middle of the
    // picture.
    EXPECT_EQ(half.apply(src, {0, 0}).levels, half.apply(src, {1, 1}).levels);
    EXPECT_EQ(mask(half.apply(src, {0, 0}).levels[0], 8, 4)[0], "####....");
}

}  // namespace
}  // namespace zvk_frontend::crops
