#pragma once
// Meshes of simple solids for the synthetic game's models: surfaces of
// revolution (capsules, tapered shafts, spheres, cones), boxes and rings,
// each vertex on one bone, turned into the model writer's draws.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "testing/fpm_writer.hpp"

namespace zvk_testing::game_data {

using V3 = std::array<float, 3>;

V3 operator+(V3 a, V3 b);
V3 operator-(V3 a, V3 b);
V3 operator*(V3 a, float k);
float dot(V3 a, V3 b);
V3 cross(V3 a, V3 b);
V3 unit(V3 a);

// Where a solid's texture coordinates fall: u across, v along.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct MeshVertex {
    V3 position{};
    V3 normal{};
    std::array<float, 2> uv{};
    std::uint8_t bone = 0;
};

// Triangles are wound counter-clockwise seen from their front.
struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;

    // A surface of revolution about the line from `a` to `b`: `profile`
    // holds (distance from `a` along the line, radius) pairs, first to
    // last; the cross-section is stretched by `squash` (across `side`, and
    // across the third axis). An end of radius 0 closes the solid.
    void lathe(V3 a, V3 b, std::span<const std::array<float, 2>> profile, std::uint8_t bone, UvRect uv = {},
               int sides = 10, std::array<float, 2> squash = {1, 1}, V3 side = {1, 0, 0});
    // A capsule of radius `ra` at `a` tapering to `rb` at `b`.
    void capsule(V3 a, V3 b, float ra, float rb, std::uint8_t bone, UvRect uv = {}, int sides = 10,
                 std::array<float, 2> squash = {1, 1}, V3 side = {1, 0, 0});
    void sphere(V3 centre, float radius, std::uint8_t bone, UvRect uv = {}, int sides = 12);
    // An open tube (no caps) from `a` to `b`.
    void tube(V3 a, V3 b, float ra, float rb, std::uint8_t bone, UvRect uv = {}, int sides = 10);
    // A box along the axes with its faces all mapped to `uv`.
    void box(V3 centre, V3 half, std::uint8_t bone, UvRect uv = {});
    // A ring of major radius `major` about `axis` through `centre`.
    void torus(V3 centre, V3 axis, float major, float minor, std::uint8_t bone, UvRect uv = {}, int around = 24,
               int sides = 8);
    // A flat quad a, b, c, d (counter-clockwise from the front), mapped
    // to `uv` with a at (u0, v1) and c at (u1, v0).
    void quad(V3 a, V3 b, V3 c, V3 d, std::uint8_t bone, UvRect uv = {});

    std::size_t triangle_count() const { return triangles.size(); }
};

// The mesh as draws of material `material` (each within the format's
// 16-bit counts): skinned to bones whose bind-pose places are `bone_at`
// (the stored positions are relative to them), or plain when `bone_at` is
// empty. `flags` are or-ed into each draw's flags.
std::vector<fpm::Draw> draws_of(const Mesh& mesh, std::uint32_t material, std::span<const V3> bone_at = {},
                                std::uint32_t flags = 0);

inline constexpr std::uint32_t kTwoSided = 1u << 21;
// A texture entry's flags for coordinates that repeat across and along.
inline constexpr std::uint32_t kRepeatUV = 3u << 16;

}  // namespace zvk_testing::game_data
