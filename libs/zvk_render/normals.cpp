/*
 * Sums triangle cross products into one normal per vertex. A first pass over the triangles stores
 * a raw and a unit normal for each face, and lists the face under its vertices and under their
 * positions. A second pass takes a rough direction from the vertex's own faces, then sums the
 * faces at its position that lie within 50 degrees of that direction. The raw normals stay
 * unscaled in both sums, so larger triangles weigh more.
 */
#include "zvk_render/normals.hpp"

#include <bit>
#include <cmath>
#include <unordered_map>

namespace zvk_render::normals {
namespace {

using V3 = std::array<float, 3>;

// Bits rather than floats keep equality in step with the hash: as floats, +0.0 and -0.0 would
// compare equal yet hash apart, and a NaN would not equal itself.
struct Key {
    std::uint32_t x, y, z;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    std::size_t operator()(const Key& k) const {
        std::uint64_t h = k.x;
        h = h * 0x9E3779B97F4A7C15ull ^ k.y;
        h = h * 0x9E3779B97F4A7C15ull ^ k.z;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

Key key_of(const V3& p) {
    return {std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]), std::bit_cast<std::uint32_t>(p[2])};
}

V3 add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// None when the length is zero or not finite.
bool normalized(const V3& v, V3& out) {
    float length = std::sqrt(dot(v, v));
    if (!(length > 0) || !std::isfinite(length)) return false;
    out = {v[0] / length, v[1] / length, v[2] / length};
    return true;
}

}  // namespace

std::vector<std::array<float, 3>> smooth(std::span<const std::array<float, 3>> positions,
                                         std::span<const std::uint32_t> indices) {
    const std::size_t n = positions.size();
    std::vector<V3> result(n, V3{0, 0, 0});
    for (std::uint32_t i : indices) {
        // Leftover indices past the last whole triangle are checked too. The loops below index
        // positions without a test, so this has to come first.
        if (i >= n) return result;
    }
    const std::size_t triangles = indices.size() / 3;
    std::vector<V3> face(triangles);
    std::vector<V3> unit(triangles, V3{0, 0, 0});
    std::vector<std::vector<std::uint32_t>> of_vertex(n);
    std::unordered_map<Key, std::vector<std::uint32_t>, KeyHash> of_position;
    for (std::size_t t = 0; t < triangles; ++t) {
        const V3& a = positions[indices[3 * t]];
        const V3& b = positions[indices[3 * t + 1]];
        const V3& c = positions[indices[3 * t + 2]];
        const V3 ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const V3 ac{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The length of ab x ac is twice the triangle's area. With a = (0, 0, 0), b = (1, 0, 1)
        // and c = (1, 0, 0) it is (0, 1, 0).
        V3 f{ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
        // One NaN or infinity here would spoil the sum of each vertex that shares the position.
        if (!std::isfinite(f[0]) || !std::isfinite(f[1]) || !std::isfinite(f[2])) f = {0, 0, 0};
        face[t] = f;
        normalized(f, unit[t]);
        for (int corner = 0; corner < 3; ++corner) {
            const std::uint32_t v = indices[3 * t + corner];
            of_vertex[v].push_back(static_cast<std::uint32_t>(t));
            of_position[key_of(positions[v])].push_back(static_cast<std::uint32_t>(t));
        }
    }
    constexpr float cos_50 = 0.64278764f;
    for (std::size_t v = 0; v < n; ++v) {
        V3 own{0, 0, 0};
        for (std::uint32_t t : of_vertex[v]) own = add(own, face[t]);
        V3 o;
        // The zero normal stays for a vertex without triangles or one whose faces cancel out.
        if (!normalized(own, o)) continue;
        V3 sum{0, 0, 0};
        for (std::uint32_t t : of_position[key_of(positions[v])]) {
            // A face that cannot be normalised has u = 0 and fails the test.
            if (dot(unit[t], o) >= cos_50) sum = add(sum, face[t]);
        }
        // The rough direction stands in when no face passes. Two equal faces 120 degrees apart
        // each lie 60 degrees from o, and 0.5 is below cos_50.
        if (!normalized(sum, result[v])) result[v] = o;
    }
    return result;
}

}  // namespace zvk_render::normals
