/*
 * Builds textured solids out of triangles and packs them into strip draws. Capsules, spheres and
 * tubes are profiles handed to lathe, a box is six quads, and a torus lays its own grid. Shapes
 * append to the same two lists and number their indices from the vertex count at entry, so adding
 * one leaves earlier ones untouched. Once the mesh is complete, draws_of cuts the triangles into
 * batches, renumbers each batch's vertices from zero and joins its triangles into one strip.
 */
#include "testing/game_data/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zvk_testing::game_data {

// V3 is an alias of std::array, so argument-dependent lookup does not search this namespace: code
// outside it needs a using-declaration to reach these operators.
V3 operator+(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 operator-(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 operator*(V3 a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float dot(V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(V3 a, V3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
// A zero vector has no direction and yields +Y instead of a division by zero; lathe relies on this
// when its two ends coincide.
V3 unit(V3 a) {
    const float l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1 / l) : V3{0, 1, 0};
}

namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;

float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

// Lays one ring of vertices per profile entry and stitches neighbouring rings together. Only the
// direction of b matters, since distances come from the profile and may be negative or run past b.
// Both squash factors must be non-zero, because the normals divide by them.
void Mesh::lathe(V3 a, V3 b, std::span<const std::array<float, 2>> profile, std::uint8_t bone, UvRect uv, int sides,
                 std::array<float, 2> squash, V3 side) {
    if (profile.size() < 2) return;
    const V3 axis = unit(b - a);
    // Keeps the part of side that is perpendicular to the axis. If side runs almost along the axis
    // nothing useful is left, so a world axis well away from it takes its place.
    V3 s = side - axis * dot(side, axis);
    if (dot(s, s) < 1e-8f) s = std::fabs(axis[1]) < 0.9f ? cross({0, 1, 0}, axis) : cross({1, 0, 0}, axis);
    s = unit(s);
    // s, t and the axis form a right-handed frame, which makes the triangles below face outward as
    // long as the profile advances along the axis.
    const V3 t = cross(axis, s);
    const auto first = static_cast<std::uint32_t>(vertices.size());
    const int rows = static_cast<int>(profile.size());
    for (int r = 0; r < rows; ++r) {
        const auto [d, radius] = profile[static_cast<std::size_t>(r)];
        // The profile's slope tilts the normal along the axis.
        const auto& lo = profile[static_cast<std::size_t>(std::max(r - 1, 0))];
        const auto& hi = profile[static_cast<std::size_t>(std::min(r + 1, rows - 1))];
        const float dd = hi[0] - lo[0], dr = hi[1] - lo[1];
        // Positive when the radius shrinks towards b. For the profile (0, 1), (1, 0), dd is 1 and
        // dr is -1, so the normal leans 45 degrees towards b. The floor on dd keeps a flat step in
        // the profile well defined.
        const float tilt = std::atan2(-dr, std::max(std::fabs(dd), 1e-6f));
        // The ring's last vertex repeats the first one's position but carries u1 instead of u0;
        // sharing one vertex would squeeze the whole texture backwards into the last side.
        for (int k = 0; k <= sides; ++k) {
            const float ang = kTau * static_cast<float>(k) / static_cast<float>(sides);
            const float c = std::cos(ang), sn = std::sin(ang);
            MeshVertex v;
            v.position = a + axis * d + s * (radius * squash[0] * c) + t * (radius * squash[1] * sn);
            // An ellipse's normal divides by the stretch where its position multiplies, so a
            // flattened side still gets a normal square to its surface.
            const V3 radial = unit(s * (c / squash[0]) + t * (sn / squash[1]));
            v.normal = unit(radial * std::cos(tilt) + axis * std::sin(tilt));
            v.uv = {lerp(uv.u0, uv.u1, static_cast<float>(k) / static_cast<float>(sides)),
                    lerp(uv.v0, uv.v1, static_cast<float>(r) / static_cast<float>(rows - 1))};
            v.bone = bone;
            vertices.push_back(v);
        }
    }
    const auto row = static_cast<std::uint32_t>(sides + 1);
    for (int r = 0; r + 1 < rows; ++r)
        for (int k = 0; k < sides; ++k) {
            const std::uint32_t i = first + static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(k);
            // A ring of radius 0 is a single point, so the triangle with two corners on it would
            // have no area and is left out. The test also takes in values just below zero, which
            // the sine of a rounded pi can give.
            const bool closed_lo = profile[static_cast<std::size_t>(r)][1] <= 0;
            const bool closed_hi = profile[static_cast<std::size_t>(r + 1)][1] <= 0;
            if (!closed_lo) triangles.push_back({i, i + 1, i + row + 1});
            if (!closed_hi) triangles.push_back({i, i + row + 1, i + row});
            if (closed_lo && closed_hi) continue;
        }
}

// The profile is a quarter circle from (-ra, 0) up to (0, ra), then one from (len, rb) down to
// (len + rb, 0). The rounded ends thus reach beyond a and b by their radii.
void Mesh::capsule(V3 a, V3 b, float ra, float rb, std::uint8_t bone, UvRect uv, int sides, std::array<float, 2> squash,
                   V3 side) {
    const float len = std::sqrt(dot(b - a, b - a));
    std::vector<std::array<float, 2>> profile;
    constexpr int cap = 4;
    for (int i = 0; i <= cap; ++i) {
        const float q = std::numbers::pi_v<float> / 2 * static_cast<float>(i) / cap;
        profile.push_back({-ra * std::cos(q), ra * std::sin(q)});
    }
    for (int i = cap; i >= 0; --i) {
        const float q = std::numbers::pi_v<float> / 2 * static_cast<float>(i) / cap;
        profile.push_back({len + rb * std::cos(q), rb * std::sin(q)});
    }
    // Coinciding ends give no axis, so Y is used. The profile still has len 0, and equal radii
    // then make a sphere.
    lathe(a, len > 0 ? b : a + V3{0, 1e-3f, 0}, profile, bone, uv, sides, squash, side);
}

// Sweeps a half circle from the bottom pole to the top, so v rises with Y and u starts at +Z. The
// default 12 sides give 6 bands; fewer than 3 are never used.
void Mesh::sphere(V3 centre, float radius, std::uint8_t bone, UvRect uv, int sides) {
    std::vector<std::array<float, 2>> profile;
    const int rows = std::max(sides / 2, 3);
    for (int i = 0; i <= rows; ++i) {
        const float q = std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(rows);
        profile.push_back({radius * (1 - std::cos(q)), radius * std::sin(q)});
    }
    lathe(centre - V3{0, radius, 0}, centre + V3{0, radius, 0}, profile, bone, uv, sides, {1, 1}, {0, 0, 1});
}

void Mesh::tube(V3 a, V3 b, float ra, float rb, std::uint8_t bone, UvRect uv, int sides) {
    // lathe reads distances along a unit axis, so the true length is needed for the second ring to
    // land on b.
    const float len = std::sqrt(dot(b - a, b - a));
    const std::array<std::array<float, 2>, 2> profile{{{0, ra}, {len, rb}}};
    lathe(a, b, profile, bone, uv, sides);
}

void Mesh::quad(V3 a, V3 b, V3 c, V3 d, std::uint8_t bone, UvRect uv) {
    const auto first = static_cast<std::uint32_t>(vertices.size());
    // The normal comes from a, b and c alone, so d should lie in their plane. The corners are not
    // shared with other faces, which keeps edges sharp.
    const V3 n = unit(cross(b - a, c - a));
    const std::array<std::pair<V3, std::array<float, 2>>, 4> corners{
        {{a, {uv.u0, uv.v1}}, {b, {uv.u1, uv.v1}}, {c, {uv.u1, uv.v0}}, {d, {uv.u0, uv.v0}}}};
    for (const auto& [p, t] : corners) vertices.push_back({p, n, t, bone});
    triangles.push_back({first, first + 1, first + 2});
    triangles.push_back({first, first + 2, first + 3});
}

void Mesh::box(V3 c, V3 h, std::uint8_t bone, UvRect uv) {
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            // Taking the axes in cyclic order makes u cross v point along +axis: for axis 1 (Y), u
            // is Z and v is X. The corner order for a positive face is therefore reversed on the
            // negative one, or that face would point inward.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            auto corner = [&](float su, float sv) {
                V3 p = c;
                p[static_cast<std::size_t>(axis)] += sign * h[static_cast<std::size_t>(axis)];
                p[static_cast<std::size_t>(u)] += su * h[static_cast<std::size_t>(u)];
                p[static_cast<std::size_t>(v)] += sv * h[static_cast<std::size_t>(v)];
                return p;
            };
            if (sign > 0)
                quad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), bone, uv);
            else
                quad(corner(-1, -1), corner(-1, 1), corner(1, 1), corner(1, -1), bone, uv);
        }
}

// Sweeps a small circle round a large one. Both directions repeat their first vertices at the end
// for the texture seam, so the default 24 by 8 makes 25 * 9 = 225 vertices and 384 triangles.
void Mesh::torus(V3 centre, V3 axis, float major, float minor, std::uint8_t bone, UvRect uv, int around, int sides) {
    axis = unit(axis);
    const V3 s = unit(std::fabs(axis[1]) < 0.9f ? cross({0, 1, 0}, axis) : cross({1, 0, 0}, axis));
    const V3 t = cross(axis, s);
    const auto first = static_cast<std::uint32_t>(vertices.size());
    for (int i = 0; i <= around; ++i) {
        const float a = kTau * static_cast<float>(i) / static_cast<float>(around);
        const V3 radial = s * std::cos(a) + t * std::sin(a);
        for (int k = 0; k <= sides; ++k) {
            const float b = kTau * static_cast<float>(k) / static_cast<float>(sides);
            const V3 n = radial * std::cos(b) + axis * std::sin(b);
            vertices.push_back({centre + radial * major + n * minor, n,
                                {lerp(uv.u0, uv.u1, static_cast<float>(i) / static_cast<float>(around)),
                                 lerp(uv.v0, uv.v1, static_cast<float>(k) / static_cast<float>(sides))},
                                bone});
        }
    }
    const auto row = static_cast<std::uint32_t>(sides + 1);
    for (int i = 0; i < around; ++i)
        for (int k = 0; k < sides; ++k) {
            const std::uint32_t p = first + static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(k);
            // Rows here advance around the ring and columns around its section, the reverse of
            // lathe, so the index order is swapped to keep the front outward.
            triangles.push_back({p, p + row, p + row + 1});
            triangles.push_back({p, p + row + 1, p + 1});
        }
}

// Each vertex's bone must index bone_at when that is not empty; the lookup is unchecked. A mesh
// without triangles gives no draws.
std::vector<fpm::Draw> draws_of(const Mesh& mesh, std::uint32_t material, std::span<const V3> bone_at,
                                std::uint32_t flags) {
    const bool skinned = !bone_at.empty();
    const std::uint32_t format = skinned ? 0x10000112u : 0x112u;
    // Each triangle starts at an even place in the strip, joined to the
    // last by repeated indices that make only degenerate triangles.
    constexpr std::size_t kMaxTriangles = 12000;
    std::vector<fpm::Draw> out;
    // A full batch needs at most 36000 vertices and 5 * 12000 - 2 = 59998 strip indices, both
    // within 16 bits.
    for (std::size_t start = 0; start < mesh.triangles.size(); start += kMaxTriangles) {
        const std::size_t end = std::min(mesh.triangles.size(), start + kMaxTriangles);
        // Maps mesh indices to this draw's own, with -1 for not yet used. It starts afresh per
        // batch, so a vertex used by two batches is stored in both.
        std::vector<std::int64_t> local(mesh.vertices.size(), -1);
        std::vector<fpm::Vertex> vertices;
        std::vector<std::uint16_t> strip;
        for (std::size_t t = start; t < end; ++t) {
            std::array<std::uint16_t, 3> tri{};
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint32_t g = mesh.triangles[t][k];
                if (local[g] < 0) {
                    const MeshVertex& m = mesh.vertices[g];
                    fpm::Vertex v;
                    v.position = skinned ? m.position - bone_at[m.bone] : m.position;
                    v.normal = m.normal;
                    v.uv = m.uv;
                    v.slot = m.bone;
                    local[g] = static_cast<std::int64_t>(vertices.size());
                    vertices.push_back(v);
                }
                tri[k] = static_cast<std::uint16_t>(local[g]);
            }
            // Repeating the last index and the next first one puts four zero-area triangles
            // between neighbours. Each later triangle adds five indices, so triangle n begins at
            // place 5n, which is odd for every second one.
            if (!strip.empty()) {
                strip.push_back(strip.back());
                strip.push_back(tri[0]);
            }
            strip.push_back(tri[0]);
            // An odd place swaps the last two: keep the winding.
            const bool odd = (strip.size() - 1) % 2 == 1;
            strip.push_back(odd ? tri[2] : tri[1]);
            strip.push_back(odd ? tri[1] : tri[2]);
        }
        fpm::Draw d;
        d.format = format;
        d.vertices = fpm::encode(format, vertices);
        d.strip = std::move(strip);
        // Material and flags share one word, so the material number must stay clear of the flag
        // bits: material 3 with kTwoSided gives 0x200003.
        d.flags = material | flags;
        if (skinned) {
            std::vector<std::uint8_t> palette;
            // Entry b holds b, so a vertex's slot is simply its bone number. Entries are bytes,
            // which limits this to 256 bones.
            for (std::size_t b = 0; b < bone_at.size(); ++b) palette.push_back(static_cast<std::uint8_t>(b));
            d.palette = palette;
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace zvk_testing::game_data
