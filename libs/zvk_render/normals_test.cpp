#include "zvk_render/normals.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace zvk_render::normals {
namespace {

using V3 = std::array<float, 3>;

void expect_near(const V3& got, const V3& want) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "component " << i;
}

// A cube of 24 vertices, 4 per face, corners shared between faces by position.
struct Cube {
    std::vector<V3> positions;
    std::vector<std::uint32_t> indices;
    std::vector<V3> face_normals;
};

Cube split_cube() {
    Cube c;
    const V3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const V3& n : normals) {
        // Two axes across the face, ordered so that (b - a) x (c - a) points along n.
        int axis = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2;
        int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const auto base = static_cast<std::uint32_t>(c.positions.size());
        for (auto [su, sv] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            V3 p{};
            p[axis] = n[axis];
            p[u] = static_cast<float>(su);
            p[v] = static_cast<float>(sv) * n[axis];
            c.positions.push_back(p);
            c.face_normals.push_back(n);
        }
        for (std::uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) c.indices.push_back(base + i);
    }
    return c;
}

TEST(SmoothNormals, FlatQuadAndSplitCubeKeepTheirFaces) {
    const std::vector<V3> quad{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    for (const V3& n : smooth(quad, std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2})) expect_near(n, {0, 1, 0});

    Cube cube = split_cube();
    auto normals = smooth(cube.positions, cube.indices);
    ASSERT_EQ(normals.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        // Whichever way the triangles wind, the normal is the face's axis.
        V3 want = cube.face_normals[i];
        if (normals[i][0] * want[0] + normals[i][1] * want[1] + normals[i][2] * want[2] < 0) {
            want = {-want[0], -want[1], -want[2]};
        }
        expect_near(normals[i], want);
    }
}

TEST(SmoothNormals, SeamVerticesAtOnePositionShareTheirNormal) {
    // Two triangles folded by 30 degrees along the x axis; the middle
    // vertices are split along the fold (same position, other uv).
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    const std::vector<V3> positions{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, s, -c}};
    const std::vector<std::uint32_t> indices{0, 2, 1, 3, 4, 5};
    auto normals = smooth(positions, indices);
    expect_near(normals[0], normals[3]);
    expect_near(normals[1], normals[4]);
    // Welded: between the two faces, so neither face's own normal.
    EXPECT_GT(normals[0][1], 0.9f);
    EXPECT_LT(normals[0][1], 0.999f);
    // The vertices that only one face touches keep that face's normal.
    expect_near(normals[2], {0, 1, 0});
}

TEST(SmoothNormals, NegativeZeroIsAnotherPosition) {
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    const std::vector<V3> positions{{0.0f, 0, 0}, {1, 0, 0}, {0, 0, 1}, {-0.0f, 0, 0}, {1, 0, 0}, {0, s, -c}};
    auto normals = smooth(positions, std::vector<std::uint32_t>{0, 2, 1, 3, 4, 5});
    expect_near(normals[0], {0, 1, 0});  // not welded with vertex 3
    EXPECT_NE(normals[0], normals[3]);
    expect_near(normals[1], normals[4]);  // +0.0 on both sides: welded
}

TEST(SmoothNormals, BadIndicesLeftoversAndDegenerateTriangles) {
    const std::vector<V3> quad{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    for (const V3& n : smooth(quad, std::vector<std::uint32_t>{0, 2, 1, 0, 3, 4})) expect_near(n, {0, 0, 0});
    // Seven indices: two triangles; the last index (out of range only if read) is ignored.
    auto seven = smooth(quad, std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2, 3});
    for (const V3& n : seven) expect_near(n, {0, 1, 0});
    // A degenerate triangle adds nothing; a vertex no triangle uses is zero.
    const std::vector<V3> five{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {2, 2, 2}, {5, 5, 5}};
    auto normals = smooth(five, std::vector<std::uint32_t>{0, 2, 1, 0, 1, 1});
    expect_near(normals[0], {0, 1, 0});
    expect_near(normals[3], {0, 0, 0});
    expect_near(normals[4], {0, 0, 0});
    // Infinite positions give a zero face normal, not NaN.
    const float inf = INFINITY;
    auto infinite = smooth(std::vector<V3>{{0, 0, 0}, {inf, 0, 0}, {0, 0, 1}}, std::vector<std::uint32_t>{0, 2, 1});
    for (const V3& n : infinite) expect_near(n, {0, 0, 0});
}

}  // namespace
}  // namespace zvk_render::normals
