#pragma once
// The vertex layout of every model mesh, and the vertices of a model mesh.

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "zvk_assets/model.hpp"

namespace zvk_render {

struct Vertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 2> uv{};
    std::uint32_t colour = 0xFFFFFFFF;  // lowest byte red, highest alpha
    std::uint32_t bone = 0;
};
static_assert(sizeof(Vertex) == 40);

// One vertex per position, up to the shorter of the mesh's positions and
// `positions`. A mesh without normals gets smooth normals at half length
// (which the original look draws unlit). Lists of the mesh that are shorter
// than its positions give the defaults: uv (0, 0), white, bone 0.
std::vector<Vertex> vertices_at(const zvk_assets::model::Mesh& mesh,
                                std::span<const std::array<float, 3>> positions);

// The 16 f32 of a 16 f64 matrix, in the same order.
std::array<float, 16> row_major(const std::array<double, 16>& matrix);

// The values with NaN and infinities as 0: numbers from files reach the GPU
// only finite.
template <std::size_t N>
std::array<float, N> finite(std::array<float, N> values) {
    for (float& v : values) {
        if (!std::isfinite(v)) v = 0;
    }
    return values;
}

}  // namespace zvk_render
