#pragma once
// The human team's pad input and action state (the records).

#include <cstdint>
#include <variant>

#include "zvk_sim/vec.hpp"

namespace zvk_sim::human {

struct Input {
    Vec3 stick{};
    Vec3 stick2{};
    Vec3 raw{};
    bool action_pressed = false;
    bool action_held = false;
    bool shoot_pressed = false;
    bool shoot_held = false;
    bool special = false;
    bool boost_pressed = false;
    bool boost_held = false;
    bool dodge_pressed = false;
    bool special_pressed = false;
    bool special_held = false;
    bool combo_left_pressed = false;
    bool combo_left_held = false;
    bool combo_right_pressed = false;
    bool combo_right_held = false;
    bool uber_pressed = false;
    bool operator==(const Input&) const = default;
};

struct Throw {
    bool shot = false;
    bool began_as_shot = false;
    std::int32_t count = 0;
    std::int32_t after = 0;
    Vec3 dir{};
    bool started = false;
    bool in_cone = false;
    bool done = false;
    std::uint8_t combo = 0;
    bool operator==(const Throw&) const = default;
};

struct Carry {
    bool operator==(const Carry&) const = default;
};
using AttackSub = std::variant<Carry, Throw>;

enum class DefendSub : std::uint8_t { Chase, Summon, Steer };

struct Attack {
    AttackSub sub;
    bool armed = false;
    bool operator==(const Attack&) const = default;
};
struct Defend {
    DefendSub sub = DefendSub::Chase;
    bool operator==(const Defend&) const = default;
};
struct Loose {
    bool operator==(const Loose&) const = default;
};
using State = std::variant<Attack, Defend, Loose>;

}  // namespace zvk_sim::human
