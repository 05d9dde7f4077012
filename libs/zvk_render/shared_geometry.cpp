/*
 * Plans first and copies second. The planning pass walks the draws in order and gives each
 * copyable mesh a slot in the newest block, while that block's byte counts grow. Only then are the
 * buffers created, at their final sizes, and the copies recorded slot by slot. The recorded copies
 * take effect when the caller submits the encoder, so the submit must come before any use of the
 * shared buffers. Each placed draw points at an element of the returned vector.
 */
#include "zvk_render/shared_geometry.hpp"

#include <algorithm>
#include <limits>

#include "zvk_render/renderer.hpp"
#include "zvk_render/vertex.hpp"

namespace zvk_render {
namespace {

// `draw` indexes the caller's draws and `block` the planned blocks; both offsets are in bytes
// until they become a `SharedPlace`.
struct Slot {
    std::size_t draw = 0;
    std::size_t block = 0;
    std::uint64_t vertices_at = 0;
    std::uint64_t indices_at = 0;
};

struct BlockSize {
    std::uint64_t vertices = 0;
    std::uint64_t indices = 0;
};

// Where the block's next mesh starts: on a whole vertex, so that its base
// vertex is exact.
std::uint64_t vertex_start(const BlockSize& block) {
    // Rounds up to a multiple of 40: 124 used bytes give (124 + 39) / 40 = 4 vertices, so 160.
    return (block.vertices + sizeof(Vertex) - 1) / sizeof(Vertex) * sizeof(Vertex);
}

// Copies move whole words.
bool copyable(const GpuMesh& mesh) {
    auto readable = [](const gpu::Buffer& b) { return b.is_valid() && (b.usage() & gpu::BufferUsage::CopySrc); };
    // The product is taken in 64 bits, as a large index count times 4 could wrap in 32.
    return readable(mesh.vertices) && readable(mesh.indices) &&
           mesh.vertices.size() % gpu::copy_buffer_alignment == 0 &&
           std::uint64_t{mesh.index_count} * 4 <= mesh.indices.size();
}

}  // namespace

std::vector<SharedGeometry> share_geometry(const gpu::Device& device, gpu::CommandEncoder& encoder,
                                           std::span<MeshDraw> draws, std::uint64_t block_bytes) {
    const std::uint64_t cap = std::min(block_bytes, device.limits().max_buffer_size);
    // Base vertices are signed 32-bit, first indices unsigned.
    const std::uint64_t most_vertex_bytes =
        std::min(cap, std::uint64_t{std::numeric_limits<std::int32_t>::max()} * sizeof(Vertex));
    const std::uint64_t most_index_bytes = std::min(cap, std::uint64_t{std::numeric_limits<std::uint32_t>::max()} * 4);
    std::vector<Slot> slots;
    std::vector<BlockSize> blocks;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        // Cleared before any check, so that a mesh skipped below keeps no place from an earlier
        // call.
        draws[i].shared.reset();
        const GpuMesh& mesh = *draws[i].mesh;
        if (!copyable(mesh)) continue;
        const std::uint64_t vertex_bytes = mesh.vertices.size();
        const std::uint64_t index_bytes = std::uint64_t{mesh.index_count} * 4;
        // A mesh too large for even an empty block is skipped here; past this line a new block is
        // sure to hold it.
        if (vertex_bytes > most_vertex_bytes || index_bytes > most_index_bytes) continue;
        // Only the newest block is tried, and lack of room in either buffer closes both.
        if (blocks.empty() || vertex_start(blocks.back()) + vertex_bytes > most_vertex_bytes ||
            blocks.back().indices + index_bytes > most_index_bytes) {
            blocks.push_back({});
        }
        BlockSize& block = blocks.back();
        const std::uint64_t at = vertex_start(block);
        slots.push_back({i, blocks.size() - 1, at, block.indices});
        block.vertices = at + vertex_bytes;
        block.indices += index_bytes;
    }

    std::vector<SharedGeometry> out;
    out.reserve(blocks.size());
    for (const BlockSize& b : blocks) {
        // A block of empty meshes still gets buffers of four bytes; COPY_SRC
        // lets the blocks be read back.
        const std::uint32_t copies = gpu::BufferUsage::CopyDst | gpu::BufferUsage::CopySrc;
        out.push_back({device.create_buffer({"shared vertices", std::max<std::uint64_t>(b.vertices, 4),
                                             gpu::BufferUsage::Vertex | copies, false}),
                       device.create_buffer({"shared indices", std::max<std::uint64_t>(b.indices, 4),
                                             gpu::BufferUsage::Index | copies, false})});
    }
    for (const Slot& slot : slots) {
        MeshDraw& draw = draws[slot.draw];
        const GpuMesh& mesh = *draw.mesh;
        SharedGeometry& geometry = out[slot.block];
        if (mesh.vertices.size() > 0) {
            encoder.copy_buffer_to_buffer(mesh.vertices, 0, geometry.vertices, slot.vertices_at, mesh.vertices.size());
        }
        if (mesh.index_count > 0) {
            encoder.copy_buffer_to_buffer(mesh.indices, 0, geometry.indices, slot.indices_at,
                                          std::uint64_t{mesh.index_count} * 4);
        }
        // Both divisions are exact, since vertices start on multiples of 40 and indices are added
        // in fours, and the caps above keep the results within 32 bits. The pointer stays good
        // because `out` no longer grows and returning it leaves its elements where they are.
        draw.shared = SharedPlace{&geometry, static_cast<std::uint32_t>(slot.indices_at / 4),
                                  static_cast<std::int32_t>(slot.vertices_at / sizeof(Vertex))};
    }
    return out;
}

}  // namespace zvk_render
