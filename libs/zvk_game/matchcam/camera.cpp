/*
 * Turns one input record per tick into an eye, a look, an up vector and a field of view. Each step
 * first updates the trackers for possession, holding, tackle and strike, and these pick one Mode
 * with the wanted follow point, target and distances. The camera's own values then ease toward
 * that mode, or take it over at once in the hard steps after a cut. The spring, the turn toward
 * the target and the framing run in that order, since each works on the result of the one before.
 */
#include "zvk_game/matchcam/camera.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/matchcam/frame_axes.hpp"

namespace zvk_game::matchcam {

namespace sm = scene_math;

namespace {

// What the chosen mode asks of this step.
struct Mode {
    // Filled by position in step, so the order of the fields matters. vel is both the speed the
    // spring is damped toward and the source of the lead added to follow.
    Vec3 follow, vel, target;
    float zoom = 1, dist = 0, height = 0, pitch = 0, lag = 0.05f;
};

}  // namespace

// The new velocity already moves the point in the same step. The pull stops growing 15 away from
// lead. At a steady vel inside that range the point trails lead by 0.125 * vel / zoom, which the
// lead of 0.12 * vel in step nearly cancels at zoom 1.
void follow_spring(Vec3& point, Vec3& point_vel, Vec3 lead, Vec3 vel, float zoom) {
    const Vec3 e = point - lead;
    const float el = sm::length(e);
    const Vec3 force = el > 0 ? e * (-400.0f * zoom * std::min(el, 15.0f) / el) : Vec3{};
    const Vec3 acc = (force - point_vel * 50.0f - (point_vel - vel) * 100.0f) / 25.0f;
    point_vel = point_vel + acc * 0.04f;
    point = point + point_vel * 0.04f;
}

// Speed 4 gives 1, and 5 or more gives 1.25. Only values above 1 are eased: at speed 4.8 and 15
// held ticks, 1.2 and 0.75 mix to 0.975. The test against 30 also keeps the unsigned subtraction
// from wrapping.
float held_zoom(Vec3 subject_vel, std::uint32_t held_ticks) {
    float z = std::clamp(2.0f * sm::length(subject_vel), 1.0f, 10.0f) * 0.125f;
    if (z > 1 && held_ticks < 30) {
        // Weighted so that the first held step gives 0.75 exactly.
        const float f = static_cast<float>(30 - held_ticks) / 30.0f;
        z = z * (1.0f - f) + 0.75f * f;
    }
    return z;
}

Vec3 limit_vertical(Vec3 d) {
    const float y = std::clamp(d.y, -0.707f, 0.342f);
    // The negated comparison makes a NaN height return d untouched as well.
    if (!(std::fabs(y - d.y) >= 0.000001f)) return d;
    const Vec3 h = sm::normalize_or({d.x, 0, d.z}, {1, 0, 0});
    // Rescales the level part so that the result has unit length: y = -0.707 leaves about 0.707
    // for the heading.
    const float k = std::sqrt(1 - y * y);
    return {h.x * k, y, h.z * k};
}

View MatchCamera::step(const Inputs& in) {
    // 1-4: possession, holding, tackle and strike tracking.
    if (in.holder_team && *in.holder_team != possession) {
        possession = *in.holder_team;
        swing = 25;
        held_ticks = 0;
    }
    if (in.held) {
        // When the other team takes over without a loose step between, prev_held is still true, so
        // the count just reset becomes 1 here.
        held_ticks = prev_held ? held_ticks + 1 : 0;
        prev_held = true;
    } else {
        prev_held = false;
    }
    if (in.tackle_target) {
        ++tackle_ticks;
        tackle_pos = *in.tackle_target;
    } else {
        tackle_ticks = 0;
    }
    const bool tackle = tackle_ticks > 4;
    const MoveCase now = !in.rammet ? MoveCase::None : in.rammet->flying ? MoveCase::Flying : MoveCase::Striking;
    if (now == MoveCase::None) {
        if (prev_move != MoveCase::None) strike_active = false;
    } else if (prev_move == MoveCase::None) {
        strike_active = true;
        strike_phase = 0;
        // A timer of 1 runs out on the first step that reaches the strike branch below, which then
        // moves on to phase 1 with 30 steps.
        strike_timer = 1;
    } else if (now == MoveCase::Flying && prev_move == MoveCase::Striking) {
        strike_phase = 2;
        strike_timer = 0;
    }
    prev_move = now;

    // 5-6: cut, settle and fresh possession.
    bool hard;
    if (cut) {
        cut = false;
        settle = 5;
        hard = true;
    } else {
        // The cut step sets 5, and the values 5 to 2 keep the next four steps hard, so a cut gives
        // five hard steps in all.
        hard = settle > 1;
        settle = std::max(settle - 1, 0);
    }
    if (possession == seen) {
        ++since;
    } else {
        seen = possession;
        since = 0;
    }
    const bool fresh = since < 7;

    // 7: the mode.
    const bool own = possession == in.team;
    const Vec3 carried = tackle ? tackle_pos : in.subject;
    const Vec3 mid = (in.ball + in.own_hoops) * 0.5f;
    // Softens the spring after a change of possession: 0.5 at swing 25, 0.64 at 18, back to 1 at
    // 0.
    const float swing_scale = swing != 0 ? 1.0f - static_cast<float>(swing) / 50.0f : 1.0f;
    const float loose_zoom = in.boosting ? 1.2f : 0.75f;
    Mode m;
    if (in.held && in.keeper_holds && own) {
        m = {in.subject, {}, in.attack_hoops, 1.5f, 9, 4.5f, -0.4f, 0.05f};
    } else if (in.held && in.keeper_holds) {
        m = {in.rival, {}, in.own_hoops, 1.5f, 9, 4.5f, -0.4f, 0.05f};
    } else if ((own || fresh) && !in.held) {
        m = {tackle ? tackle_pos : in.ball, in.ball_vel, in.attack_hoops, loose_zoom, 15, 1.75f, -0.25f, 0.05f};
    } else if ((own || fresh) && in.rival_rammet) {
        m = {carried, in.subject_vel, in.attack_hoops, held_zoom(in.subject_vel, held_ticks), 12, 10, -0.85f, 0.05f};
    } else if (own) {
        const float d0 = sm::length(in.ball - in.attack_hoops);
        // Grows from 0 at 35 from the hoops to 1 at them. At 17.5 it is 0.5, which gives distance
        // 9.75, height 5.75 and pitch -0.3.
        const float g = d0 < 35 ? (35 - d0) / 35 : 0;
        const Vec3 target = in.attack_hoops + Vec3{0.05f * g, 0, 0};
        m = {carried, in.subject_vel, target, held_zoom(in.subject_vel, held_ticks), 6 + 7.5f * g, 1.75f + 8 * g,
             -0.25f - 0.1f * g, 0.05f};
    } else if (fresh) {
        m = {carried, in.subject_vel, in.attack_hoops, held_zoom(in.subject_vel, held_ticks), 12, 5, -0.4f, 0.05f};
    } else if (tackle) {
        m = {tackle_pos, in.ball_vel, mid, 1, 9, 11, -0.9f, 0.05f};
    } else if (strike_active) {
        // The timer runs only in steps where this branch is chosen. Once the 30 steps of phase 1
        // are over it stays at 0 and the phase holds.
        if (strike_timer != 0) {
            --strike_timer;
            if (strike_timer <= 0) {
                if (strike_phase == 1) {
                    strike_timer = 0;
                } else {
                    strike_phase = 1;
                    strike_timer = 30;
                }
            }
        }
        if (strike_phase == 0) {
            m = {last_follow, {}, mid, 1, 12, 5, -0.4f, 0.05f};
        } else if (strike_phase == 1) {
            m = {in.subject, {}, mid, 1, 11, 8, -0.55f, 0.1f};
        } else {
            const Vec3 r = in.rammet ? in.rammet->pos : in.subject;
            const float d = sm::length(in.ball - r);
            // The chase point leads toward the ball by 0.4 of the gap, at most 10, a cap reached
            // at d = 25. The d > 0 test avoids dividing by zero.
            const Vec3 chase = d > 0 ? r + (in.ball - r) * (std::min(0.4f * d, 10.0f) / d) : r;
            const Vec3 v = in.rammet ? in.rammet->vel * 0.5f : Vec3{};
            const float far = 1.2f * d;
            m = {chase, v, mid, 1, std::max(11.0f, far), far > 11 ? 8 * far / 11 : 8.0f, -0.55f, 0.1f};
        }
    } else {
        const float d3 = sm::length(in.ball - mid);
        const float k3 = d3 < 20 ? (20 - d3) / 20 : 0;
        const Vec3 target = mid + Vec3{0.05f * k3, 0, 0};
        const float r = sm::length(in.rival - in.subject);
        // The wider the gap between rival and subject, the farther and higher the camera: with r =
        // 14 and k3 = 0, the held distance is 18.2 and the height about 9.6.
        const float k1 = std::clamp((r - 2) / 18, 0.0f, 1.0f);
        const float k2 = std::clamp((r - 3) / 22, 0.0f, 1.0f);
        const float height_t = 1.3f * (1.75f + 11.25f * k2) + 7 * k3;
        const float pitch_t = -0.25f - 0.45f * k2 - 0.2f * k3;
        const float speed_lag =
            0.05f + 0.475f * std::min(2.0f, std::max(0.0f, 0.1f * sm::length(in.ball_vel) - 1.0f));
        if (in.held) {
            m = {(in.rival + in.subject) * 0.5f, in.ball_vel, target, swing_scale, 1.3f * (6 + 12 * k1) + 3 * k3,
                 height_t, pitch_t, speed_lag};
        } else {
            m = {in.ball, in.ball_vel, target, loose_zoom * swing_scale, 15 + 3 * k3, height_t, pitch_t, speed_lag};
        }
    }
    last_follow = m.follow;

    // 9: easing, or a hard placement.
    Vec3 v = m.vel;
    if (!hard) {
        lag += (m.lag - lag) * 0.05f;
        fov += (70 - fov) * 0.05f;
        dist += (m.dist - dist) * 0.1f;
        height += (m.height - height) * 0.05f;
        pitch += (m.pitch - pitch) * 0.05f;
        roll += (roll_target - roll) * 0.05f;
        blend += (1 - blend) * 0.05f;
    } else {
        point = m.follow;
        point_vel = {};
        dist = m.dist;
        height = m.height;
        pitch = m.pitch;
        lag = m.lag;
        roll = 0;
        fov = 70;
        blend = 0;
        // Without this the lead would differ from the follow point, and the spring would pull the
        // point off the place just set.
        v = {};
    }

    // 10-11: the follow spring, stepped at 0.04.
    const Vec3 lead = m.follow + v * 0.12f;
    follow_spring(point, point_vel, lead, v, m.zoom);
    // After a hard step this is the lead alone; each smooth step shifts the weight toward the
    // sprung point.
    const Vec3 shown = point * blend + lead * (1 - blend);

    // 12-14: the look direction, its turn rate and its vertical limit.
    Vec3 d = m.target == shown ? dir : sm::normalize_or(m.target - shown, dir);
    if (!hard) {
        const Vec3 c = sm::normalize_or(shown - base_eye, d);
        // framing comes from the previous step: while the framing was turning the look, the pull
        // toward the target is off, and it then needs 50 steps to regain full strength.
        ramp = framing ? 0 : std::min(1.0f, ramp + 0.02f);
        d = slerp(c, d, lag * ramp);
        // At swing 25 the weight is 0 and the old direction is kept; at swing 5 it is 0.8.
        if (swing != 0) d = slerp(dir, d, 1 - static_cast<float>(swing) / 25.0f);
    }
    d = limit_vertical(d);

    // 15-16: keep in frame.
    std::vector<Vec3> points;
    for (const auto& k : in.keep)
        if (k) points.push_back(*k);
    if (points.empty()) {
        framing = false;
        back = 0;
        turn = 0;
    } else if (settle != 0) {
        // One pass moves back out by at most 1.5, so a hard step repeats it to settle at once; 60
        // passes are enough to reach its cap of 40.
        for (int i = 0; i < 60; ++i) d = frame(points, shown, d, true);
    } else {
        d = frame(points, shown, d, false);
    }
    dir = d;

    // 17-19: eye and orientation.
    const Axes ax = axes(d);
    // Kept without height or floor limit, because the next step measures its current direction
    // from here. The eye formula must stay equal to the one in frame.
    base_eye = shown - d * (dist + back);
    Vec3 eye = base_eye + ax.up * (height + 0.35f * back);
    const float lowest = in.floor + 1;
    if (std::isnan(eye.y) || eye.y < lowest) {
        if (!std::isnan(lowest)) eye.y = lowest;
    }
    // Needs the up vector of the previous step, so it must come before prev_up is replaced; the
    // result is eased into roll on the next smooth step.
    roll_target = std::clamp(5 * sm::dot(d, sm::cross(ax.up, prev_up)), -1.5f, 1.5f);
    const sm::Quat tilt = sm::from_axis_angle(ax.side, -pitch);
    const Vec3 look1 = sm::rotate(tilt, d);
    const Vec3 up1 = sm::rotate(tilt, ax.up);
    const sm::Quat lean = sm::from_axis_angle(look1, -roll);
    const Vec3 look = sm::rotate(lean, look1);
    const Vec3 up = sm::rotate(lean, up1);
    prev_up = up;
    // Lowered last, so that the step that sees the change still works with the full 25.
    if (swing > 0) swing = std::max(swing - 1, 0);

    if (std::getenv("ZVK_CAM_DEBUG")) {
        const std::string line = fmt::format(
            "cam team {} possession {} held {} follow {} target {} point {} eye {} look {} dist {} h {} pitch {} "
            "roll {} lag {} zoom {}\n",
            in.team, possession, in.held, debug(m.follow), debug(m.target), debug(shown), debug(eye), debug(look),
            zvk_core::fixed(dist, 1), zvk_core::fixed(height, 1), zvk_core::fixed(pitch, 2),
            zvk_core::fixed(roll, 3), zvk_core::fixed(lag, 2), zvk_core::fixed(m.zoom, 2));
        std::fputs(line.c_str(), stderr);
    }
    return View{eye, look, up, fov};
}

}  // namespace zvk_game::matchcam
