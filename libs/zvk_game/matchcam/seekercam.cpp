/*
 * Computes the view that follows one seeker. SeekerCam::step blends new facts into the smoothed
 * velocity, speeds, distance and field of view it carries from call to call, then derives eye,
 * direction and up from them. The smoothing factors apply per call and not per second, so step has
 * to run once a tick for the motion to keep its pace.
 */
#include "zvk_game/matchcam/seekercam.hpp"

#include <algorithm>
#include <cmath>

namespace zvk_game::seekercam {

namespace sm = scene_math;

namespace {

// Eases `value` between two rest values: while still nearer `other`, it
// leaves by a third of the distance covered (at least `least` / 3); once
// nearer `target`, it closes a third of the gap.
float ease(float value, float target, float other, float least) {
    // From rest at 100 toward 350 with least = 5, the first step is 5 / 3, giving 101.67. Without
    // the minimum, a value resting on `other` would never leave it.
    if (std::fabs(target - value) >= std::fabs(other - value)) {
        const float step = std::max(std::fabs(value - other), least) / 3.0f;
        return target > value ? value + step : value - step;
    }
    return value + (target - value) / 3.0f;
}

// Roll of the shake, 0 while none runs.
float shake(const Inputs& in) {
    if (in.tick <= 48) return 0;
    if (in.hit && in.hit_ticks < 48) {
        // f falls from 1 to 0 over the 48 ticks and damps the swing: at hit_ticks 24 the roll is
        // sin(7.5) * 0.5 * 0.5, about 0.23 radians.
        const float f = 1.0f - static_cast<float>(in.hit_ticks) / 48.0f;
        return std::sin(15.0f * (1.0f - f)) * f * 0.5f;
    }
    if (in.barge && in.barge_ticks < 48) {
        const float f = 1.0f - static_cast<float>(in.barge_ticks) / 48.0f;
        return std::sin(15.0f * (1.0f - f)) * std::sqrt(f) * 0.2f;
    }
    return 0;
}

}  // namespace

matchcam::View SeekerCam::step(const Inputs& in) {
    smooth_vel = smooth_vel + (in.vel - smooth_vel) * 0.25f;
    speed_sum = std::min(in.speed, 8.0f) + 0.9f * speed_sum;
    // The sum settles at ten times the capped speed, at most 80. k falls from 1 at a sum of 10 to
    // 0 at 78; 44 gives 0.5.
    const float k = speed_sum >= 78 ? 0 : speed_sum < 10 ? 1 : 1 - (speed_sum - 10) * 0.014705882f;
    // Settles at four times the speed, so the bounds 80 and 180 below stand for steady speeds of
    // 20 and 45.
    smooth_speed = (sm::length(in.vel) + smooth_speed) * 0.8f;
    const float v = smooth_speed;

    const Vec3 h = sm::normalize_or(in.heading, {0, 0, 1});
    const Vec3 s = sm::normalize_or({h.z, 0, -h.x}, {1, 0, 0});
    Vec3 u = sm::cross(h, s);
    if (const float a = shake(in); a != 0) u = u * std::cos(a) + s * std::sin(a);

    const float z = v > 180 ? 2 : v <= 80 ? 1 : 1 + (std::sin((v - 80) / 100 * 1.5707964f - 0.7853982f) + 1) * 0.5f;
    if (in.human) distance = ease(distance, in.boosting ? 350 : 100, in.boosting ? 100 : 350, 5);
    if (in.main) {
        const float target = in.boosting ? 105 : base_fov;
        const float other = in.boosting ? base_fov : 105;
        fov = ease(fov, target, other, 0.02f * std::fabs(other - target));
    }

    const Vec3 l = sm::normalize_or(smooth_vel * 5.0f + h, h);
    const float shown_fov = k > 0.0001f ? fov - (fov - (70 - 45 * k)) * k : fov;
    const float g = distance * 0.01f;
    const float reach = k > 0.0001f && g > 1.0001f ? g - (g - 1) * k : g;
    // Negative is behind the seeker: at rest, with k = 1, z = 1 and distance 100, this is 1.125 *
    // -5.25 + 1 = -4.90625.
    const float back = (0.125f * k + (z - 1) * 0.5f + 1) * -5.25f + reach;
    const float lift = 4 * k + 2 - 0.7f * z;
    const Vec3 eye = in.pos + l * back + u * lift;
    return {eye, sm::normalize_or(l - u * (0.9f * k), l), u, shown_fov};
}

}  // namespace zvk_game::seekercam
