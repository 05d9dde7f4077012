/*
 * Works out the sun's direction and fits three shadow cascades to slices of the camera's view.
 * Each slice's eight corners are enclosed in a sphere, and an orthographic box around that sphere,
 * seen from the sun, becomes the matrix. Each slice begins where the one before it ended, so they
 * have to be fitted from near to far.
 */
#include "zvk_render/remaster/cascades.hpp"

#include <algorithm>
#include <cmath>

#include "zvk_render/renderer.hpp"

namespace zvk_render::remaster {
namespace {

constexpr float degrees = 0.017453292f;

// Halves away from zero.
float nearest(float v) { return std::round(v); }

}  // namespace

// With neither angle set the direction is returned as it is, even below the horizon. Otherwise the
// pitch is held between 1 and 89.9 degrees, so a raised or turned sun is neither under the horizon
// nor straight overhead.
V3 sun_direction(const Light& sun, const Settings& look) {
    V3 d = normalized(sun.direction).value_or(V3{0.5025189f, 0.7035264f, 0.5025189f});
    if (look.sun_turn == 0 && look.sun_raise == 0) return d;
    const float yaw = std::atan2(d[2], d[0]) - look.sun_turn * degrees;
    const float pitch = std::clamp(std::atan2(d[1], std::hypot(d[0], d[2])) + look.sun_raise * degrees,
                                   0.017453292f, 1.569051f);
    return {std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)};
}

CascadeSet fit_cascades(const Camera& camera, float aspect, const V3& sun, const Settings& look) {
    const V3 f = normalized(sub(camera.target, camera.eye)).value_or(V3{0, 0, 1});
    const V3 s = normalized(cross(camera.up, f)).value_or(V3{1, 0, 0});
    const V3 u = cross(f, s);
    const float tan_v = std::tan(camera.fov_y / 2);
    const float tan_h = aspect * tan_v;
    // NaN is tested for on its own, because std::min would return it when it is the first
    // argument.
    const float range = std::isnan(camera.far) ? look.shadow_distance : std::min(camera.far, look.shadow_distance);
    constexpr std::array<float, 3> share{0.06f, 0.25f, 1.0f};
    const V3 light_up = std::fabs(sun[1]) > 0.99f ? V3{0, 0, 1} : V3{0, 1, 0};

    CascadeSet out;
    float near_end = camera.near;
    for (int i = 0; i < 3; ++i) {
        const float far_end = share[i] * range;
        std::array<V3, 8> corners{};
        int k = 0;
        for (float d : {near_end, far_end}) {
            for (auto [a, b] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}}) {
                corners[k++] = add(add(add(camera.eye, scale(f, d)), scale(s, a * tan_h * d)), scale(u, b * tan_v * d));
            }
        }
        V3 c{};
        for (const V3& p : corners) c = add(c, p);
        c = scale(c, 1.0f / 8);
        float r = 0;
        for (const V3& p : corners) r = std::max(r, length(sub(p, c)));
        // A whole-number radius absorbs small rounding differences as the camera moves, so the
        // texel size holds steady: 10.3 becomes 11.
        const float r1 = std::max(std::ceil(r), 1.0f);
        // Standing back by the scene radius as well lets objects between the sun and the slice
        // cast into it.
        const V3 eye = add(c, scale(sun, look.scene_radius + r1));

        // Left-handed look-at from the light's eye towards the centre.
        const V3 z = normalized(sub(c, eye)).value_or(V3{0, 0, 1});
        const V3 x = normalized(cross(light_up, z)).value_or(V3{1, 0, 0});
        const V3 y = cross(z, x);
        const Mat4 view{x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0,
                        -dot(x, eye), -dot(y, eye), -dot(z, eye), 1};
        const float depth = look.scene_radius + 2 * r1;
        const Mat4 projection{1 / r1, 0, 0, 0, 0, 1 / r1, 0, 0, 0, 0, 1 / depth, 0, 0, 0, 0, 1};
        Mat4 m = multiply(projection, view);

        // The world origin on a texel corner: half the map's width in texels.
        const float half = shadow_map_size / 2;
        const float ox = m[12];
        const float oy = m[13];
        // Shifts the map by less than a texel, so that it moves in whole texels and shadow edges
        // do not shimmer. 0.3004 * 1024 is 307.6, which becomes 308 / 1024.
        m[12] += nearest(ox * half) / half - ox;
        m[13] += nearest(oy * half) / half - oy;

        out.matrices[i] = m;
        out.far_ends[i] = far_end;
        out.texels[i] = 2 * r1 / shadow_map_size;
        near_end = far_end;
    }
    return out;
}

}  // namespace zvk_render::remaster
