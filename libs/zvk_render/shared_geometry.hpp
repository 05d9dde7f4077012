#pragma once
// Meshes copied into shared vertex and index buffers, for a pass that draws
// the same list of meshes many times: it binds the geometry once instead of
// at every draw.

#include <cstdint>
#include <span>
#include <vector>

#include "gpu/gpu.hpp"

namespace zvk_render {

struct MeshDraw;

struct SharedGeometry {
    gpu::Buffer vertices;
    gpu::Buffer indices;
};

// Where one mesh lies in a `SharedGeometry`.
struct SharedPlace {
    const SharedGeometry* geometry = nullptr;
    std::uint32_t first_index = 0;
    std::int32_t base_vertex = 0;
};

// Buffers of the bake's usual size: large enough for a stadium's models in
// one, small enough for any device.
constexpr std::uint64_t shared_block_bytes = std::uint64_t{64} << 20;

// Records on `encoder` the copies of every mesh of `draws` into new shared
// buffers of at most `block_bytes` each, and sets each draw's `shared` to
// its place there. A mesh that cannot be copied (a buffer without COPY_SRC,
// vertex bytes not a whole number of words, or more indices than its
// buffer holds) keeps its own buffers. The result
// must outlive the draws' use.
std::vector<SharedGeometry> share_geometry(const gpu::Device& device, gpu::CommandEncoder& encoder,
                                           std::span<MeshDraw> draws,
                                           std::uint64_t block_bytes = shared_block_bytes);

}  // namespace zvk_render
