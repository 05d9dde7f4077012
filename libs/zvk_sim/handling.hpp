#pragma once
// The motion integrator that moves a team's active player each tick from a
// steering call.

#include <cstdint>
#include <optional>
#include <utility>

#include "zvk_sim/tackle.hpp"
#include "zvk_sim/vec.hpp"

namespace zvk_sim::handling {

struct Call {
    Vec3 stick{};
    std::optional<std::pair<Vec3, Vec3>> target;
    bool holds_ball = false;
    bool ai = false;
    std::int32_t stun = 0;
    double y_target = 0;
    double gain = 0;
    double rope = 0;
    bool operator==(const Call&) const = default;
};

// The motion parameters of the steering: acceleration, top speed, heading
// blend from the stick, heading blend from the velocity.
struct Params {
    double acceleration = 0;
    double max_speed = 0;
    double blend_joy = 0;
    double blend_vel = 0;
    bool operator==(const Params&) const = default;
};

struct Body {
    Vec3 pos{};
    Vec3 vel{};
    Vec3 fwd{};
};

// One tick of steering. Uses up the tackle's knock-back and, during a
// lunge, carries its accumulated push.
Body step(const Params& rules, const Body& body, const Call& call, tackle::TeamTackle& tackle);

}  // namespace zvk_sim::handling
