/*
 * Runs `share_geometry` on a real device over a table of meshes, some of which must be refused,
 * then reads the shared buffers back. Each mesh gets its own byte pattern, and the bytes found at
 * its recorded place are compared with that pattern.
 */
#include "zvk_render/shared_geometry.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/test_support.hpp"
#include "testing/render_fixture.hpp"

namespace zvk_render::testing {
namespace {

using gpu::BufferUsage::CopySrc;
using gpu::BufferUsage::Index;
using gpu::BufferUsage::Vertex;

// One row of the table. The two index counts differ only where a mesh claims more indices than its
// buffer holds.
struct MeshCase {
    const char* name;
    std::size_t vertex_bytes;
    std::uint32_t index_count;
    std::uint32_t index_usage = Index | CopySrc;
    std::uint32_t index_buffer_count = index_count;  // what the buffer holds
};

class SharedGeometryTest : public RenderTest {
protected:
    gpu::Buffer made(const std::vector<std::uint8_t>& bytes, std::uint32_t usage) {
        return device.create_buffer_init("source", usage, bytes);
    }

    // A failed read is reported and gives an empty list, so the size checks in the test stop
    // before any byte is compared.
    std::vector<std::uint8_t> read(const gpu::Buffer& buffer) {
        auto bytes = gpu::testing::read_buffer(device, queue, buffer);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }
};

// Each copied mesh's bytes are found at its place, blocks split where the
// next mesh would overflow them, base vertices stay whole vertices, and the
// meshes that cannot be copied keep their own buffers.
TEST_F(SharedGeometryTest, EachMeshLiesAtItsPlaceInBlocksOfTheGivenSize) {
    // With blocks of 256 bytes the vertex offsets come out as 0 and 120 in the first block, then
    // 0, 80, 160 and 200 in the second. The three refused meshes take no room, so the last mesh
    // starts right where "after the odd one" ends.
    const std::vector<MeshCase> cases = {
        {"first", 120, 6},
        {"second", 80, 3},
        {"over the block", 80, 3},           // 200 + 80 > 256: a new block
        {"not whole vertices", 44, 3},       // the next starts at 80, not 124
        {"after the odd one", 40, 3},
        {"indices without COPY_SRC", 40, 3, Index},
        {"more indices than its buffer", 40, 9, Index | CopySrc, 3},
        {"vertex bytes not whole words", 42, 3},
        {"no indices", 40, 0},
    };
    std::vector<GpuMesh> meshes(cases.size());
    std::vector<std::vector<std::uint8_t>> vertex_bytes, index_bytes;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::uint8_t> v(cases[i].vertex_bytes), x(std::size_t{cases[i].index_buffer_count} * 4 + 4);
        // The start value shifts with the mesh number (mesh 0 begins at 0, mesh 1 at 17), so a
        // copy that landed at another mesh's place would not match.
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<std::uint8_t>(17 * i + k);
        for (std::size_t k = 0; k < x.size(); ++k) x[k] = static_cast<std::uint8_t>(29 * i + 3 * k);
        x.resize(std::size_t{cases[i].index_buffer_count} * 4);
        // A buffer made with an odd size, as only `create_buffer` allows.
        meshes[i].vertices = v.size() % 4 == 0
                                 ? made(v, Vertex | CopySrc)
                                 : device.create_buffer({"odd", v.size(), Vertex | CopySrc, false});
        // The mesh without indices still gets a valid, readable buffer of four bytes, so it is
        // accepted and tests the path that records no index copy.
        meshes[i].indices = x.empty() ? made({0, 0, 0, 0}, cases[i].index_usage) : made(x, cases[i].index_usage);
        meshes[i].index_count = cases[i].index_count;
        vertex_bytes.push_back(v);
        index_bytes.push_back(x);
    }
    std::vector<MeshDraw> draws;
    // The draws hold pointers into `meshes`, which must not grow from here on.
    for (const GpuMesh& mesh : meshes) draws.push_back({nullptr, &mesh, 0, std::nullopt});

    gpu::CommandEncoder encoder = device.create_command_encoder("share");
    const std::vector<SharedGeometry> blocks = share_geometry(device, encoder, draws, 256);
    // The copies are only recorded until this submit; reading the blocks needs it first.
    queue.submit(encoder.finish());
    ASSERT_EQ(blocks.size(), 2u);

    // The expected block of each case in table order, -1 for a mesh that keeps its own buffers.
    const std::vector<int> block_of = {0, 0, 1, 1, 1, -1, -1, -1, 1};
    std::vector<std::vector<std::uint8_t>> vertices, indices;
    for (const SharedGeometry& block : blocks) {
        vertices.push_back(read(block.vertices));
        indices.push_back(read(block.indices));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (block_of[i] < 0) {
            EXPECT_FALSE(draws[i].shared);
            continue;
        }
        ASSERT_TRUE(draws[i].shared);
        const SharedPlace& place = *draws[i].shared;
        const auto b = static_cast<std::size_t>(block_of[i]);
        // Compares addresses, which shows that the places still point into the vector after it was
        // returned.
        EXPECT_EQ(place.geometry, &blocks[b]);
        const std::size_t v_at = std::size_t(place.base_vertex) * sizeof(zvk_render::Vertex);
        const std::size_t i_at = std::size_t{place.first_index} * 4;
        // Asserted rather than expected, as the comparison below would otherwise read past the
        // end.
        ASSERT_LE(v_at + vertex_bytes[i].size(), vertices[b].size());
        EXPECT_EQ(0, std::memcmp(vertices[b].data() + v_at, vertex_bytes[i].data(), vertex_bytes[i].size()));
        const std::size_t copied = std::size_t{cases[i].index_count} * 4;
        ASSERT_LE(i_at + copied, indices[b].size());
        if (copied > 0) {
            EXPECT_EQ(0, std::memcmp(indices[b].data() + i_at, index_bytes[i].data(), copied));
        }
    }
    // 80 / 40 = 2 for the mesh of 44 bytes; its end at 124 is rounded up to 160, so the next has
    // base vertex 4.
    EXPECT_EQ(draws[3].shared->base_vertex, 2);
    EXPECT_EQ(draws[4].shared->base_vertex, 4);
}

}  // namespace
}  // namespace zvk_render::testing
