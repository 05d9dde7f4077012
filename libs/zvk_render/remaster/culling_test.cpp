#include "zvk_render/remaster/culling.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zvk_render/remaster/probes.hpp"

namespace zvk_render::remaster {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

TEST(Culling, BoxesAgainstAFacesView) {
    // Face 4 looks along +z from the origin, 90 degrees wide, from 0.25 on.
    const ViewVolume view = view_volume(face_view_proj({0, 0, 0}, 4));
    struct Case {
        const char* what;
        Box box;
        bool outside;
    };
    const Case cases[] = {
        {"ahead", {{-0.5f, -0.5f, 2}, {0.5f, 0.5f, 3}}, false},
        {"behind", {{-0.5f, -0.5f, -3}, {0.5f, 0.5f, -2}}, true},
        {"past the +x side", {{5, -0.5f, 2}, {6, 0.5f, 3}}, true},
        {"past the -y side", {{-0.5f, -9, 2}, {0.5f, -8, 3}}, true},
        {"across the +x side", {{1.5f, -0.5f, 2}, {3, 0.5f, 2}}, false},
        {"touching the +x side", {{2, -0.5f, 2}, {3, 0.5f, 2}}, false},
        {"nearer than the near plane", {{-0.05f, -0.05f, 0.01f}, {0.05f, 0.05f, 0.1f}}, true},
        {"round the eye", {{-1, -1, -1}, {1, 1, 1}}, false},
        {"flat, facing it", {{-4, -4, 1}, {4, 4, 1}}, false},
        {"the whole world", {{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(outside(view, c.box), c.outside) << c.what;
}

TEST(Culling, EachFaceKeepsWhatLiesAlongItsDirection) {
    const V3 place{3, -1, 2};
    for (std::size_t f = 0; f < 6; ++f) {
        const V3 d = probe_faces[f].direction;
        const V3 at = add(place, scale(d, 5));
        const Box small{sub(at, {0.1f, 0.1f, 0.1f}), add(at, {0.1f, 0.1f, 0.1f})};
        for (std::size_t g = 0; g < 6; ++g) {
            EXPECT_EQ(outside(view_volume(face_view_proj(place, g)), small), f != g) << f << " seen from " << g;
        }
    }
}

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
    EXPECT_TRUE(drawn_box(placed_model(identity)));
}

}  // namespace
}  // namespace zvk_render::remaster
