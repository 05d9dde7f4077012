/*
 * Places probes on a grid, builds the views a bake renders from them, and turns the rendered faces
 * into four colour coefficients that are later blended into ambient light. The inverse matrices
 * from probe_bake_values give project_probe the direction of each texel. The grid from
 * probe_layout tells probe_light which rows surround a point, so the order of places and the row
 * arithmetic must agree. For the bake's shadows, the box from scene_bounds has the form
 * scene_cascade takes.
 */
#include "zvk_render/remaster/probes.hpp"

#include <algorithm>
#include <cmath>

namespace zvk_render::remaster {
namespace {

// Projection and lookup both multiply by these, so a change here alters stored coefficients and
// their reading together.
constexpr float band0 = 0.282095f;
constexpr float band1 = 0.488603f;

bool finite(const V3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

Mat4 face_projection() {
    // tan(45 degrees) is 1, so both scales are 1.
    const float depth = probe_face_far / (probe_face_far - probe_face_near);
    // Clip w is the view z, so depth after the divide is 0 at the near distance and 1 at the far
    // one.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, depth, 1, 0, 0, -probe_face_near * depth, 0};
}

}  // namespace

ProbeLayout probe_layout(const V3& lo, const V3& hi, std::array<std::uint32_t, 3> counts) {
    ProbeLayout out;
    V3 step{};
    for (int a = 0; a < 3; ++a) {
        out.counts[a] = std::max<std::uint32_t>(counts[a], 1);
        // Nine probes from -4 to 4 are 1 apart. A single probe sits at lo, and its step is the
        // whole extent, which is 0 only when the box is flat.
        step[a] = (hi[a] - lo[a]) / static_cast<float>(std::max<std::uint32_t>(out.counts[a] - 1, 1));
    }
    const auto [nx, ny, nz] = out.counts;
    out.places.reserve(std::size_t{nx} * ny * nz + 1);
    for (std::uint32_t k = 0; k < nz; ++k) {
        for (std::uint32_t j = 0; j < ny; ++j) {
            for (std::uint32_t i = 0; i < nx; ++i) {
                out.places.push_back({lo[0] + step[0] * static_cast<float>(i), lo[1] + step[1] * static_cast<float>(j),
                                      lo[2] + step[2] * static_cast<float>(k)});
            }
        }
    }
    out.places.push_back(scale(add(lo, hi), 0.5f));
    out.grid.lo = {lo[0], lo[1], lo[2], 1};
    out.grid.step = {step[0], step[1], step[2], 0};
    out.grid.count = {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz), 0};
    // The sky probe comes last, so a 3 x 2 x 2 grid has its sky in row 12.
    out.grid.sky_row = static_cast<std::uint32_t>(out.places.size() - 1);
    return out;
}

Mat4 look_at(const V3& eye, const V3& target, const V3& up) {
    const V3 z = normalized(sub(target, eye)).value_or(V3{0, 0, 1});
    const V3 x = normalized(cross(up, z)).value_or(V3{1, 0, 0});
    const V3 y = cross(z, x);
    return {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, -dot(x, eye), -dot(y, eye), -dot(z, eye), 1};
}

Mat4 face_view_proj(const V3& place, std::size_t face) {
    const ProbeFace& f = probe_faces[face];
    return multiply(face_projection(), look_at(place, add(place, f.direction), f.up));
}

ProbeBake probe_bake_values() {
    ProbeBake out;
    // With the eye at the origin an unprojected point is already a direction, so one set of
    // inverses serves probes at every place.
    for (std::size_t f = 0; f < 6; ++f) out.inv_faces[f] = inverse(face_view_proj({0, 0, 0}, f));
    out.size = {probe_face_size, 0, 0, 0};
    return out;
}

std::pair<V3, V3> scene_bounds(std::span<const GpuModel* const> models, const V3& lo, const V3& hi) {
    bool any = false;
    V3 min{}, max{};
    for (const GpuModel* model : models) {
        if (!model->casts_shadow || !model->bounds) continue;
        const auto& [b0, b1] = *model->bounds;
        std::array<V3, 8> corners{};
        bool ok = true;
        for (int k = 0; k < 8; ++k) {
            // The bits of k pick the corner: k = 5 takes x and z from b1 and y from b0.
            const auto w = transform(model->transform, {(k & 1) ? b1[0] : b0[0], (k & 2) ? b1[1] : b0[1],
                                                        (k & 4) ? b1[2] : b0[2], 1});
            corners[k] = {w[0], w[1], w[2]};
            ok = ok && finite(corners[k]);
        }
        if (!ok) continue;
        for (const V3& c : corners) {
            if (!any) min = max = c;
            any = true;
            for (int a = 0; a < 3; ++a) {
                min[a] = std::min(min[a], c[a]);
                max[a] = std::max(max[a], c[a]);
            }
        }
    }
    if (!any) return {lo, hi};
    return {min, max};
}

CascadeSet scene_cascade(const V3& lo, const V3& hi, const V3& sun) {
    const V3 c = scale(add(lo, hi), 0.5f);
    // Half the diagonal encloses the box from any sun angle; the floor of 1 keeps the divisions
    // below finite for a point-sized box.
    const float r = std::max(length(sub(hi, lo)) / 2, 1.0f);
    const V3 light = add(c, scale(sun, 2 * r));
    // A nearly vertical sun would be almost parallel to the y axis, leaving look_at no usable
    // cross product.
    const V3 up = std::fabs(sun[1]) > 0.99f ? V3{0, 0, 1} : V3{0, 1, 0};
    // For a unit sun the light stands 2r from the centre, so the centre lands at depth 0.5 and the
    // box within 0.25 to 0.75.
    const Mat4 projection{1 / r, 0, 0, 0, 0, 1 / r, 0, 0, 0, 0, 1 / (4 * r), 0, 0, 0, 0, 1};
    const Mat4 m = multiply(projection, look_at(light, c, up));
    CascadeSet out;
    out.matrices = {m, m, m};
    out.far_ends = {8.507059e37f, 8.507059e37f, 8.507059e37f};
    out.texels.fill(2 * r / shadow_map_size);
    return out;
}

ProbeCoefficients project_probe(std::span<const Rgb> faces, const ProbeBake& bake) {
    constexpr std::uint32_t n = probe_face_size;
    const float texel = 2.0f / static_cast<float>(n);
    ProbeCoefficients sum{};
    // Too few texels give all-zero coefficients instead of a read past the end.
    if (faces.size() < std::size_t{6} * n * n) return sum;
    for (std::size_t f = 0; f < 6; ++f) {
        for (std::uint32_t j = 0; j < n; ++j) {
            for (std::uint32_t i = 0; i < n; ++i) {
                const float x = (static_cast<float>(i) + 0.5f) * texel - 1;
                // Row 0 is the top of the face: its centres have y = 0.9375, while column 0 has x
                // = -0.9375.
                const float y = 1 - (static_cast<float>(j) + 0.5f) * texel;
                const auto h = transform(bake.inv_faces[f], {x, y, 1, 1});
                const V3 d = normalized({h[0] / h[3], h[1] / h[3], h[2] / h[3]}).value_or(V3{0, 0, 1});
                // The solid angle a texel covers shrinks towards the corners, from about 0.0154 in
                // the middle to 0.0034.
                const float solid = texel * texel / std::pow(1 + x * x + y * y, 1.5f);
                const std::array<float, 4> basis{band0, band1 * d[1], band1 * d[2], band1 * d[0]};
                const Rgb& colour = faces[(f * n + j) * n + i];
                for (int c = 0; c < 4; ++c) {
                    for (int k = 0; k < 3; ++k) sum[c][k] += colour[k] * basis[c] * solid;
                }
            }
        }
    }
    return sum;
}

Rgb probe_light(const ProbeGrid& grid, std::span<const ProbeCoefficients> rows, float gain, const V3& world,
                const V3& n) {
    std::array<float, 3> base{}, f{}, count{};
    for (int a = 0; a < 3; ++a) {
        count[a] = grid.count[a];
        const float step = grid.step[a];
        const float g = step == 0 ? 0 : std::clamp((world[a] - grid.lo[a]) / step, 0.0f, count[a] - 1);
        // Stopping at count - 2 keeps a following probe to blend with: at g = 8 of 9 probes, base
        // is 7 and f is 1. A single probe gives base 0 and f 0.
        base[a] = std::min(std::floor(g), std::max(count[a] - 2, 0.0f));
        f[a] = g - base[a];
    }
    ProbeCoefficients sum{};
    for (int k = 0; k < 8; ++k) {
        std::array<float, 3> at{};
        float weight = 1;
        for (int a = 0; a < 3; ++a) {
            const bool o = (k >> a) & 1;
            at[a] = std::min(base[a] + (o ? 1.0f : 0.0f), count[a] - 1);
            weight *= o ? f[a] : 1 - f[a];
        }
        // x runs fastest, as in probe_layout: in a 3 x 2 x 2 grid, (2, 1, 1) is row 2 + 3 * (1 + 2
        // * 1) = 11.
        const auto row = static_cast<std::size_t>(at[0] + count[0] * (at[1] + count[1] * at[2]));
        // A missing row's weight is not shared among the others, so the result darkens.
        if (row >= rows.size()) continue;
        for (int c = 0; c < 4; ++c) {
            for (int ch = 0; ch < 3; ++ch) sum[c][ch] += weight * rows[row][c][ch];
        }
    }
    Rgb out{};
    for (int ch = 0; ch < 3; ++ch) {
        // The cosine lobe, divided by pi, keeps band 0 whole and scales band 1 by 2/3. A uniform
        // radiance of 1 stores 3.5449 and comes back as 1.
        const float e = sum[0][ch] * band0 +
                        (2.0f / 3.0f) * band1 * (sum[1][ch] * n[1] + sum[2][ch] * n[2] + sum[3][ch] * n[0]);
        // The linear band can outweigh the constant one on the side facing away from a strong
        // light, hence the floor at 0.
        out[ch] = std::max(e, 0.0f) * gain;
    }
    return out;
}

}  // namespace zvk_render::remaster
