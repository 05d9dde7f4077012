/*
 * Checks the CPU culling from two sides: hand-placed boxes with known answers, and random boxes
 * judged by the matrix that face_view_proj gives for the same face. The random check is one-sided,
 * since keeping a box nobody sees only costs a draw while dropping a visible one loses it from the
 * picture. The remaining tests build models through placed_model and ask drawn_box for a world
 * box, or for none where the vertices may lie elsewhere.
 */
#include "zvk_render/remaster/culling.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "zvk_render/remaster/probes.hpp"

namespace zvk_render::remaster {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
// Picks one face's bit out of the mask; the conversion to bool turns whatever nonzero bit is left
// into true.
bool seen_by(const V3& place, const Box& box, std::size_t face) { return faces_seeing(place, box) & (1u << face); }

TEST(Culling, BoxesAgainstAFacesView) {
    // Face 4 looks along +z from the origin, 90 degrees wide, from 0.25 on.
    struct Case {
        const char* what;
        Box box;
        bool seen;
    };
    // For "past the +x side" the box reaches 3 along +z but starts 5 out along x, and 3 < 5 leaves
    // it out. For "touching the +x side" both are 2, so the margin keeps it.
    const Case cases[] = {
        {"ahead", {{-0.5f, -0.5f, 2}, {0.5f, 0.5f, 3}}, true},
        {"behind", {{-0.5f, -0.5f, -3}, {0.5f, 0.5f, -2}}, false},
        {"past the +x side", {{5, -0.5f, 2}, {6, 0.5f, 3}}, false},
        {"past the -y side", {{-0.5f, -9, 2}, {0.5f, -8, 3}}, false},
        {"across the +x side", {{1.5f, -0.5f, 2}, {3, 0.5f, 2}}, true},
        {"touching the +x side", {{2, -0.5f, 2}, {3, 0.5f, 2}}, true},
        {"nearer than the near plane", {{-0.05f, -0.05f, 0.01f}, {0.05f, 0.05f, 0.1f}}, false},
        {"round the eye", {{-1, -1, -1}, {1, 1, 1}}, true},
        {"flat, facing it", {{-4, -4, 1}, {4, 4, 1}}, true},
        {"beyond the far plane", {{-1, -1, 5000}, {1, 1, 5001}}, true},
        {"the whole world", {{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(seen_by({0, 0, 0}, c.box, 4), c.seen) << c.what;
    // The same, far from the origin, where single precision is coarser.
    const V3 far{3000.5f, -1200.25f, 2500.75f};
    for (const Case& c : cases) {
        // At 1e30 a float cannot hold an offset of a few thousand, so the moved box would equal
        // the first one.
        if (std::fabs(c.box.second[0]) > 1e6f) continue;
        const Box moved{add(far, c.box.first), add(far, c.box.second)};
        EXPECT_EQ(seen_by(far, moved, 4), c.seen) << c.what << " far out";
    }
}

TEST(Culling, EachFaceKeepsWhatLiesAlongItsDirection) {
    const V3 place{3, -1, 2};
    for (std::size_t f = 0; f < 6; ++f) {
        // The box lies 5 out with a half side of 0.1, so it reaches 4.9 behind the opposite face
        // and only 0.1 along the four sideways ones, short of the near plane.
        const V3 at = add(place, scale(probe_faces[f].direction, 5));
        const Box small{sub(at, {0.1f, 0.1f, 0.1f}), add(at, {0.1f, 0.1f, 0.1f})};
        // Compares the whole mask, so a second face that kept the box would fail too.
        EXPECT_EQ(faces_seeing(place, small), 1u << f) << f;
    }
}

// A face may leave out only what its own matrix puts outside its clip
// volume: any point of a box that the matrix shows keeps the box.
TEST(Culling, NoFaceLeavesOutWhatItsMatrixShows) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    // Without this count a faces_seeing that set all six bits would pass, as the loop below only
    // objects to boxes wrongly dropped.
    std::size_t left_out = 0;
    for (int round = 0; round < 400; ++round) {
        // Alternates small and large worlds, because the margin grows with the coordinates.
        const float spread = round % 2 ? 2000.0f : 4.0f;
        auto coordinate = [&] { return spread * (2 * unit(random) - 1); };
        const V3 place{coordinate(), coordinate(), coordinate()};
        const V3 corner{place[0] + 0.5f * coordinate(), place[1] + 0.5f * coordinate(), place[2] + 0.5f * coordinate()};
        // At most 2% of the spread: sides up to 0.08 in the small world and 40 in the large one.
        const V3 size{unit(random) * spread * 0.02f, unit(random) * spread * 0.02f, unit(random) * spread * 0.02f};
        const Box box{corner, add(corner, size)};
        const std::uint8_t seen = faces_seeing(place, box);
        for (std::size_t f = 0; f < 6; ++f) {
            if (!(seen & (1u << f))) ++left_out;
            const Mat4 m = face_view_proj(place, f);
            // The base-3 digits of k pick the low side, middle or high side per axis: k = 14 gives
            // {2, 1, 1}, the middle of the high x face.
            for (int k = 0; k < 27; ++k) {
                // Corners, edge middles, face middles and the centre.
                const std::array<int, 3> at{k % 3, k / 3 % 3, k / 9};
                std::array<double, 4> clip{};
                for (int r = 0; r < 4; ++r) {
                    clip[r] = m[12 + r];
                    // Works in double on a column-major matrix: column a starts at 4 * a and the
                    // translation at 12.
                    for (int a = 0; a < 3; ++a) clip[r] += m[4 * a + r] * (box.first[a] + 0.5 * at[a] * size[a]);
                }
                const double w = clip[3];
                const bool shown = std::fabs(clip[0]) < w && std::fabs(clip[1]) < w && clip[2] > 0 && clip[2] < w;
                // A kept box with no shown point is no failure: the 27 points can miss a thin
                // overlap.
                if (shown) {
                    EXPECT_TRUE(seen & (1u << f)) << "round " << round << " face " << f << " point " << k;
                }
            }
        }
    }
    // It does leave things out.
    EXPECT_GT(left_out, 400u * 6 / 2);
}

// The half sizes 1, 2 and 3 differ so that swapped axes show up in the result.
GpuModel placed_model(const Mat4& placement) {
    GpuModel model;
    model.materials.emplace_back();
    model.bounds = std::pair{std::array<float, 3>{-1, -2, -3}, std::array<float, 3>{1, 2, 3}};
    model.placement = placement;
    return model;
}

TEST(Culling, TheDrawnBoxFollowsTheGpusPlacement) {
    const Mat4 moved{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    auto box = drawn_box(placed_model(moved));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->first, (V3{9, 18, 27}));
    EXPECT_EQ(box->second, (V3{11, 22, 33}));
    // A quarter turn about z takes x to y.
    const Mat4 turned{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    box = drawn_box(placed_model(turned));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->first, (V3{-2, -1, -3}));
    EXPECT_EQ(box->second, (V3{2, 1, 3}));
}

TEST(Culling, NoBoxWhereTheVerticesMayLieElsewhere) {
    const Mat4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GpuModel skinned = placed_model(identity);
    skinned.skinned = true;
    GpuModel rewritten = placed_model(identity);
    rewritten.vertices_rewritten = true;
    GpuModel pack_shader = placed_model(identity);
    // One such material among several is enough to refuse the box.
    pack_shader.materials.emplace_back().shader = 1;
    GpuModel no_bounds = placed_model(identity);
    no_bounds.bounds.reset();
    Mat4 far = identity;
    far[12] = inf;
    Mat4 nan = identity;
    nan[5] = std::nanf("");
    for (const GpuModel* model : {&skinned, &rewritten, &pack_shader, &no_bounds}) EXPECT_FALSE(drawn_box(*model));
    EXPECT_FALSE(drawn_box(placed_model(far)));
    EXPECT_FALSE(drawn_box(placed_model(nan)));
    // The control: the same model unaltered has a box, so each refusal above comes from the one
    // thing changed.
    EXPECT_TRUE(drawn_box(placed_model(identity)));
}

}  // namespace
}  // namespace zvk_render::remaster
