#pragma once
// The light probes' plain side: where a bake's probes sit, the six faces
// each probe looks through, the whole-scene sun cascade of the bake, and
// the spherical-harmonic projection and lookup as CPU references of what
// the "probes" pass and `probe_light` compute. No GPU here.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "zvk_render/model.hpp"
#include "zvk_render/remaster/cascades.hpp"
#include "zvk_render/remaster/maths.hpp"
#include "zvk_render/remaster/uniforms.hpp"

namespace zvk_render::remaster {

inline constexpr std::uint32_t probe_face_size = 16;
// Where each face's view begins and ends.
inline constexpr float probe_face_near = 0.25f;
inline constexpr float probe_face_far = 4000.0f;
// 0.282095 x 4 pi: coefficient 0 of a uniform radiance of 1.
inline constexpr float probe_mean_scale = 3.5449f;

// The grid probes, x fastest, then the sky probe at the box's centre.
struct ProbeLayout {
    ProbeGrid grid;
    std::array<std::uint32_t, 3> counts{};  // each at least 1
    std::vector<V3> places;  // counts' product + 1
};

// Counts of 0 are taken as 1.
ProbeLayout probe_layout(const V3& lo, const V3& hi, std::array<std::uint32_t, 3> counts);

// Face f's looking direction and up, f = 0 to 5.
struct ProbeFace {
    V3 direction;
    V3 up;
};
// Known at compile time, so that the culling's loop over them folds.
inline constexpr std::array<ProbeFace, 6> probe_faces{{{{1, 0, 0}, {0, 1, 0}},
                                                       {{-1, 0, 0}, {0, 1, 0}},
                                                       {{0, 1, 0}, {0, 0, -1}},
                                                       {{0, -1, 0}, {0, 0, 1}},
                                                       {{0, 0, 1}, {0, 1, 0}},
                                                       {{0, 0, -1}, {0, 1, 0}}}};

// Left-handed look-at.
Mat4 look_at(const V3& eye, const V3& target, const V3& up);

// World to face f's clip space from `place`: 90 degrees, aspect 1, depth 0 to 1.
Mat4 face_view_proj(const V3& place, std::size_t face);

// The "probe bake" uniform.
struct ProbeBake {
    std::array<Mat4, 6> inv_faces{};  // the faces' inverse view-projections, eye at the origin
    std::array<std::uint32_t, 4> size{};  // x the face size in texels
};
static_assert(sizeof(ProbeBake) == 400);

ProbeBake probe_bake_values();

// The world box of the shadow casters' transformed bounds, skipping any
// model with a corner that is not finite; the probe box when none is left.
std::pair<V3, V3> scene_bounds(std::span<const GpuModel* const> models, const V3& lo, const V3& hi);

// One unsnapped sun cascade over the box, repeated three times, reaching
// every distance.
CascadeSet scene_cascade(const V3& lo, const V3& hi, const V3& sun);

using Rgb = std::array<float, 3>;
using ProbeCoefficients = std::array<Rgb, 4>;  // the constant band, then y, z, x

// One probe's six 16 x 16 faces, face by face, row by row, projected onto
// bands 0 and 1 as the "probes" pass does.
ProbeCoefficients project_probe(std::span<const Rgb> faces, const ProbeBake& bake);

// The ambient colour at `world` with unit normal `n` from baked
// coefficients (one per probe row), as `probe_light` computes it. An axis
// with a step of 0 is a single probe.
Rgb probe_light(const ProbeGrid& grid, std::span<const ProbeCoefficients> rows, float gain, const V3& world,
                const V3& n);

}  // namespace zvk_render::remaster
