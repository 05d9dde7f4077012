#pragma once
// The human player's pad, the human team's per-tick input and action
// state, and the throw charge.

#include <array>
#include <cstdint>
#include <variant>

#include "zvk_sim/vec.hpp"

namespace zvk_sim::human {

// Stick axes after the dead zone and button states, updated once per tick
// from 23 raw device values: four axis triples (centred axis, negative
// trigger, positive trigger), then buttons 0..10. Bit k of `mask` says
// raw value k is present; buttons ignore it.
struct Pad {
    std::array<double, 4> axes{};
    std::array<bool, 11> held{};
    std::array<bool, 11> pressed{};

    void update(const std::array<std::uint16_t, 23>& values, std::uint32_t mask);
};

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

    struct AimShot { Vec3 dir{}; double power = 0; bool operator==(const AimShot&) const = default; };
    struct AimPass { Vec3 dir{}; double power = 0; bool operator==(const AimPass&) const = default; };
    struct ReleaseShot { bool timed_out = false; bool operator==(const ReleaseShot&) const = default; };
    struct ReleasePass { bool in_cone = false; double wait = 0; bool operator==(const ReleasePass&) const = default; };
    struct NoThrow { bool operator==(const NoThrow&) const = default; };
    using Result = std::variant<AimShot, AimPass, ReleaseShot, ReleasePass, NoThrow>;

    // One tick of the charge; `fallback_dir` aims when the right stick
    // does not.
    Result step(const Input& input, const Vec3& fallback_dir, bool cone_ok);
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
