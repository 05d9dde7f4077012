#pragma once
// A team's tackle and dodge state (the record; the moves live with the
// tackles).

#include <cstdint>
#include <variant>

#include "zvk_sim/vec.hpp"

namespace zvk_sim::tackle {

// What a tackle try comes to.
struct NoTackle {
    bool operator==(const NoTackle&) const = default;
};
struct TackleAt {
    std::int32_t ticks = 10;
    Vec3 point{};
    bool operator==(const TackleAt&) const = default;
};
struct Dodged {
    std::int32_t ticks = 10;
    bool operator==(const Dodged&) const = default;
};
struct Lunge {
    bool operator==(const Lunge&) const = default;
};
using Decision = std::variant<NoTackle, TackleAt, Dodged, Lunge>;

struct Input {
    Vec3 pos{};
    Vec3 fwd{};
    Vec3 dir{};
    Vec3 victim_pos{};
    Vec3 victim_vel{};
    double cone = 0;  // full lunge cone in degrees
    bool victim_dodging = false;
};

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

    // Tackles a victim in reach, or starts a lunge at it.
    Decision tackle(const Input& in);
};

struct Press {
    Vec3 dir{};
    bool pressed = false;
};
// The computer's tackle press: close by, or once a second.
Press press_input(std::int32_t tick, const Vec3& from, const Vec3& to);

}  // namespace zvk_sim::tackle
