/*
 * Flattens a model's indexed meshes into separate triangles that no longer refer to the model. For
 * each index triple, ring_mesh first checks the indices, then moves the positions with point and
 * works out a face normal, which stands in wherever the mesh gives no usable normal of its own.
 */
#include "zvk_game/fx/ring.hpp"

#include <cmath>

namespace zvk_game::fx {
namespace {

using V3 = std::array<float, 3>;

V3 sub(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 cross_v3(V3 a, V3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

// Unit length, or none when the length is zero or not finite.
std::optional<V3> unit(V3 v) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negated test so that a NaN length is refused as well.
    if (!(len > 0) || !std::isfinite(len)) return std::nullopt;
    return V3{v[0] / len, v[1] / len, v[2] / len};
}

// Column-major 4x4: element (row r, column c) at c * 4 + r.
V3 point(const std::array<float, 16>& m, V3 p) {
    V3 out;
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return out;
}
// Leaves out the translation column, since moving the model must not change where a normal points.
V3 direction(const std::array<float, 16>& m, V3 n) {
    V3 out;
    for (int r = 0; r < 3; ++r) out[r] = m[r] * n[0] + m[4 + r] * n[1] + m[8 + r] * n[2];
    return out;
}

}  // namespace

std::vector<RingTri> ring_mesh(const zvk_assets::model::Model& model) {
    std::vector<RingTri> out;
    const auto& m = model.transform;
    for (const auto& mesh : model.meshes) {
        if (mesh.child != 0) continue;
        // Drops a trailing partial triple: 8 indices give 8 / 3 * 3 = 6.
        const std::size_t whole = mesh.indices.size() / 3 * 3;
        for (std::size_t t = 0; t < whole; t += 3) {
            const std::array<std::uint32_t, 3> idx{mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
            bool inside = true;
            for (std::uint32_t i : idx) {
                if (i >= mesh.positions.size() || (mesh.normals && i >= mesh.normals->size())) inside = false;
            }
            if (!inside) continue;
            std::array<V3, 3> p;
            for (int c = 0; c < 3; ++c) {
                const auto& v = mesh.positions[idx[c]];
                p[c] = point(m, {v[0], v[1], v[2]});
            }
            // A triangle without area has no direction, so its face normal is zero.
            const V3 face = unit(cross_v3(sub(p[1], p[0]), sub(p[2], p[0]))).value_or(V3{0, 0, 0});
            std::array<V3, 3> n{face, face, face};
            std::array<std::array<float, 2>, 3> uv{};
            for (int c = 0; c < 3; ++c) {
                if (mesh.normals) {
                    const auto& v = (*mesh.normals)[idx[c]];
                    n[c] = unit(direction(m, {v[0], v[1], v[2]})).value_or(face);
                }
                // Missing texture coordinates do not reject the triangle; that corner keeps (0,
                // 0).
                if (idx[c] < mesh.uvs.size()) uv[c] = mesh.uvs[idx[c]];
            }
            out.push_back({p[0], p[1], p[2], n[0], n[1], n[2], uv[0], uv[1], uv[2], !mesh.two_sided});
        }
    }
    return out;
}

}  // namespace zvk_game::fx
