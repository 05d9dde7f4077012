#pragma once
// The match's behaviour camera: once per tick it follows a sprung point,
// turns toward its target at a limited rate and keeps chosen players in
// the picture.

#include <cstdint>
#include <span>

#include "zvk_game/matchcam/inputs.hpp"
#include "zvk_game/matchcam/view.hpp"

namespace zvk_game::matchcam {

enum class MoveCase : std::uint8_t { None, Striking, Flying };

struct MatchCamera {
    Vec3 point, point_vel;
    zvk_sim::Index possession = 0;
    std::uint32_t since = 0;
    float dist = 12, height = 1.75f, pitch = -0.4f, roll = 0, lag = 0.05f, fov = 70;
    float blend = 0;
    float roll_target = 0;
    Vec3 base_eye;
    Vec3 dir{0, 0, 1};
    Vec3 prev_up{0, 1, 0};
    std::int32_t swing = 0;
    std::uint32_t held_ticks = 0;
    std::int32_t settle = 0;
    bool cut = true;
    zvk_sim::Index seen = 0;
    std::uint32_t tackle_ticks = 0;
    Vec3 tackle_pos;
    bool strike_active = false;
    std::int32_t strike_phase = 0;
    std::int32_t strike_timer = 0;
    MoveCase prev_move = MoveCase::None;
    bool prev_held = false;
    Vec3 last_follow;
    float back = 0;
    float turn = 0;
    bool framing = false;
    float ramp = 1;

    View step(const Inputs& in);
    // Turns `dir` so that `points` stay in the picture seen from `point`,
    // and pulls `back` out or in; returns the turned unit direction.
    Vec3 frame(std::span<const Vec3> points, Vec3 point, Vec3 dir, bool instant);
};

// One 0.04 s step of the spring that pulls the camera's point towards
// `lead` (moving at `vel`), `zoom` times as stiff as the plain one.
void follow_spring(Vec3& point, Vec3& point_vel, Vec3 lead, Vec3 vel, float zoom);

// The zoom of the own held modes: from the subject's speed, eased from 0.75
// over the first 30 held steps.
float held_zoom(Vec3 subject_vel, std::uint32_t held_ticks);

// Limits the look's height to -0.707 ... 0.342, keeping its heading; a
// direction inside the limits comes back unchanged.
Vec3 limit_vertical(Vec3 d);

}  // namespace zvk_game::matchcam
