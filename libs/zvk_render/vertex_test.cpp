/*
 * Checks `vertices_at` and `row_major` on small quads: lists cut short, normals made by smoothing,
 * positions supplied by the caller, and numbers that are not finite.
 */
#include "zvk_render/vertex.hpp"

#include <gtest/gtest.h>

#include "testing/model_builder.hpp"

namespace zvk_render {
namespace {

namespace models = zvk_testing::models;

// Each list of the four-vertex quad is cut to a different length, so every default shows at its
// own index: colour and bone from vertex 1, uv from vertex 2, the normal at vertex 3.
TEST(Vertices, ListsShorterThanThePositionsGiveDefaults) {
    zvk_assets::model::Mesh mesh = models::quad(-1, -1, 1, 1, 0, 0, true, models::RGBA{1, 2, 3, 4});
    mesh.uvs.resize(2);
    mesh.normals->resize(3);
    mesh.colors->resize(1);
    mesh.joints = std::vector<std::uint16_t>{7};
    const std::vector<Vertex> v = vertices_at(mesh, mesh.positions);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].colour, 0x04030201u);  // lowest byte red
    EXPECT_EQ(v[0].bone, 7u);
    EXPECT_EQ(v[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[1].bone, 0u);
    EXPECT_EQ(v[1].uv, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(v[2].normal, (std::array<float, 3>{0, 0, -1}));
    EXPECT_EQ(v[3].normal, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(v[3].uv, (std::array<float, 2>{0, 0}));
}

// The quad is built without normals, which sends `vertices_at` through smoothing.
TEST(Vertices, MadeNormalsAreHalfLengthAndPositionsComeFromTheCaller) {
    const zvk_assets::model::Mesh mesh = models::quad(-1, -1, 1, 1, 0, 0, false);
    std::vector<std::array<float, 3>> moved = mesh.positions;
    for (auto& p : moved) p[2] = 5;
    moved.pop_back();  // fewer positions than the mesh: fewer vertices
    const std::vector<Vertex> v = vertices_at(mesh, moved);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].position[2], 5.0f);
    // Index 3 is beyond the three positions given: smooth normals give zeros.
    EXPECT_EQ(v[0].normal, (std::array<float, 3>{0, 0, 0}));
    const std::vector<Vertex> whole = vertices_at(mesh, mesh.positions);
    // The length of 0.5 tells made normals from the quad's own, which have length 1.
    for (const Vertex& x : whole) EXPECT_EQ(x.normal, (std::array<float, 3>{0, 0, -0.5f}));
    EXPECT_EQ(row_major({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.5}).back(), 16.5f);
}

// Only the bad component becomes 0 and its neighbours keep their values, as the 1 in the position
// and the 0.5 in the uv show.
TEST(Vertices, NumbersThatAreNotFiniteReachTheGpuAsZero) {
    zvk_assets::model::Mesh mesh = models::quad(-1, -1, 1, 1);
    mesh.positions[0] = {NAN, INFINITY, 1};
    (*mesh.normals)[1] = {-INFINITY, 0, NAN};
    mesh.uvs[2] = {NAN, 0.5f};
    const std::vector<Vertex> v = vertices_at(mesh, mesh.positions);
    EXPECT_EQ(v[0].position, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(v[1].normal, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(v[2].uv, (std::array<float, 2>{0, 0.5f}));
    EXPECT_EQ(row_major({NAN, 1e300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})[0], 0.0f);
    // 1e300 is finite as a double but beyond float's range, so it becomes 0 and not infinity.
    EXPECT_EQ(row_major({NAN, 1e300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})[1], 0.0f);
}

}  // namespace
}  // namespace zvk_render
