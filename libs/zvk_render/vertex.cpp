/*
 * Turns a mesh's separate lists into one array of vertices for upload, and narrows matrices to
 * float. Positions come from the caller, so a moved pose can reuse the mesh's other lists, and
 * float values from the mesh pass through `finite`.
 */
#include "zvk_render/vertex.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zvk_render/normals.hpp"

namespace zvk_render {

std::vector<Vertex> vertices_at(const zvk_assets::model::Mesh& mesh,
                                std::span<const std::array<float, 3>> positions) {
    const std::size_t n = std::min(mesh.positions.size(), positions.size());
    std::vector<std::array<float, 3>> made;
    // Smoothed from the positions given, not the mesh's own, so that the normals follow a moved
    // pose.
    if (!mesh.normals) made = normals::smooth(positions.first(n), mesh.indices);
    std::vector<Vertex> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        Vertex& v = out[i];
        v.position = finite(positions[i]);
        if (mesh.normals) {
            // A list of normals that is too short leaves the rest at zero; smoothing is used only
            // when the mesh has no list at all.
            if (i < mesh.normals->size()) v.normal = finite((*mesh.normals)[i]);
        } else {
            v.normal = {made[i][0] * 0.5f, made[i][1] * 0.5f, made[i][2] * 0.5f};
        }
        if (i < mesh.uvs.size()) v.uv = finite(mesh.uvs[i]);
        if (mesh.colors && i < mesh.colors->size()) {
            const auto& c = (*mesh.colors)[i];
            v.colour = std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 |
                       std::uint32_t{c[3]} << 24;
        }
        if (mesh.joints && i < mesh.joints->size()) v.bone = (*mesh.joints)[i];
    }
    return out;
}

std::array<float, 16> row_major(const std::array<double, 16>& matrix) {
    std::array<float, 16> out{};
    for (std::size_t i = 0; i < 16; ++i) {
        const double d = matrix[i];
        // Out of float's range (or NaN) the cast has no defined value.
        out[i] = std::abs(d) <= std::numeric_limits<float>::max() ? static_cast<float>(d) : 0.0f;
    }
    return out;
}

}  // namespace zvk_render
