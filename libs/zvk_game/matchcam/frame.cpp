/*
 * Projects the kept points into the picture of the current camera, then turns the look and moves
 * the camera back or in to hold them inside a margin. Turn and distance carry over between calls,
 * so repeated passes close in on a fit.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/matchcam/camera.hpp"
#include "zvk_game/matchcam/frame_axes.hpp"

namespace zvk_game::matchcam {

namespace sm = scene_math;

namespace {

// min and max that keep the other operand when one is NaN.
float nmin(float a, float b) { return std::isnan(b) ? a : std::min(a, b); }
// Tests only b: the running extremes passed as a start at 0 and so never turn NaN.
float nmax(float a, float b) { return std::isnan(b) ? a : std::max(a, b); }

}  // namespace

Vec3 MatchCamera::frame(std::span<const Vec3> points, Vec3 p, Vec3 d, bool instant) {
    const Axes ax = axes(d);
    const Vec3 eye = p - d * (dist + back) + ax.up * (height + 0.35f * back);
    const sm::Quat tilt = sm::from_axis_angle(ax.side, -pitch);
    const Vec3 fv = sm::rotate(tilt, d);
    const Vec3 uv = sm::rotate(tilt, ax.up);
    const float deg = 3.14159265358979323846f / 180.0f;
    // Scales the projection so that 1 is the edge of the picture.
    const float tx = std::tan(fov * 0.5f * deg);
    const float ty = std::tan(0.375f * fov * deg);

    float lo = 0, hi = 0, high = 0;
    bool behind = false;
    for (const Vec3& q : points) {
        const Vec3 r = q - eye;
        const float f = sm::dot(r, fv);
        const float s = sm::dot(r, ax.side);
        // Too near or behind to divide by f, so the point counts as well outside on its side.
        if (f < 1) {
            behind = true;
            if (s < 0)
                lo = std::min(lo, -2.0f);
            else
                hi = std::max(hi, 2.0f);
            continue;
        }
        const float x = s / (f * tx);
        const float y = sm::dot(r, uv) / (f * ty);
        lo = nmin(lo, x);
        hi = nmax(hi, x);
        high = nmax(high, std::fabs(y));
    }

    // Overshoot past 0.6 on both sides cancels out, as turning can't help there.
    const float raw =
        std::clamp(0.3f * std::atan(tx * (std::max(hi - 0.6f, 0.0f) - std::max(-0.6f - lo, 0.0f))), -0.06f, 0.06f);
    turn = instant ? raw : turn + (raw - turn) * 0.15f;
    framing = raw != 0;
    const Vec3 out = sm::normalize_or(sm::rotate(sm::from_axis_angle({0, 1, 0}, turn), d), d);

    const float over =
        std::max({0.0f, std::min(hi - 0.6f, -0.6f - lo), high - 0.6f, (std::max(hi, -lo) - 1.0f) / 2.0f});
    if (over > 0 || behind) {
        // With high = 0.8 alone, over is 0.2 and back grows by 0.55.
        back = std::min(back + std::min(2.0f * over + 0.15f, 1.5f), 40.0f);
    } else if (std::min(hi, -lo) < 0.5f && high < 0.5f && std::max(hi, -lo) < 1.0f) {
        // Moving in needs 0.5 while moving out starts past 0.6; the gap prevents swinging to and
        // fro.
        back = std::max(back - std::max(0.03f * back, 0.2f), 0.0f);
    }

    if (std::getenv("ZVK_CAM_FRAME_LOG")) {
        const std::string line =
            fmt::format("    frame lo {} hi {} high {} behind {} turn {} back {}\n", zvk_core::fixed(lo, 2),
                        zvk_core::fixed(hi, 2), zvk_core::fixed(high, 2), behind, zvk_core::fixed(turn, 3),
                        zvk_core::fixed(back, 1));
        std::fputs(line.c_str(), stderr);
    }
    return out;
}

}  // namespace zvk_game::matchcam
