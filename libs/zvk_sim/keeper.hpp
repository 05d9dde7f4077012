#pragma once
// The keeper's choice of hoop and guard point, its settling record, and the
// cubic that moves every body smoothly from one position and velocity to
// another.

#include <cstdint>
#include <span>
#include <utility>

#include "zvk_sim/vec.hpp"

namespace zvk_sim::keeper {

struct Settle {
    std::int32_t settled = 0;
    std::int32_t chosen = 0;
    std::int32_t count = 0;
    bool operator==(const Settle&) const = default;
};

struct GuardInput {
    Vec3 ball_pos{};
    Vec3 ball_vel{};
    Vec3 aim{};         // the holder's velocity
    bool held = false;  // use `aim` instead of the ball's velocity
    std::uint32_t keeper_mode = 0;
    double sign_own = 0;
    double sign_other = 0;
    double line = 0;  // 97.5 x the pitch scale
};

struct Guard {
    Index hoop = 0;
    Vec3 point{};
};

Guard guard_point(std::span<const std::pair<Index, Vec3>> hoops, const GuardInput& in);

struct Motion {
    Vec3 pos{};
    Vec3 vel{};
};

// The point at t in [0, 1] of the cubic from (start_pos, start_vel) to
// (end_pos, end_vel) lasting `duration` seconds.
Motion bezier(const Vec3& start_pos, const Vec3& start_vel, const Vec3& end_pos, const Vec3& end_vel, double duration,
              double t);

}  // namespace zvk_sim::keeper
