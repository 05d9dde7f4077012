#pragma once
// A steering call for one player (the record; the steering lives with the
// handling).

#include <cstdint>
#include <optional>
#include <utility>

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

}  // namespace zvk_sim::handling
