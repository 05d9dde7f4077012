#pragma once
// A team's tackle and dodge state (the record; the moves live with the
// tackles).

#include <cstdint>

#include "zvk_sim/vec.hpp"

namespace zvk_sim::tackle {

struct TeamTackle {
    std::int32_t recharge = 0;
    std::int32_t stun = 0;
    double lunge = 0;
    bool dodging = false;
    std::int32_t dodge_cool = 0;
    Vec3 acc{};
    Vec3 lunge_disp{};
    Vec3 knock_back{};
    bool operator==(const TeamTackle&) const = default;
};

}  // namespace zvk_sim::tackle
