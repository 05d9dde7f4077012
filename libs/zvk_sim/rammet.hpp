#pragma once
// The Rammets, a team's Rammet strike and the Rammet tuning (records and
// tuning reader).

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "zvk_sim/console.hpp"
#include "zvk_sim/formation.hpp"
#include "zvk_sim/vec.hpp"
#include "zvk_sim/world_command.hpp"

namespace zvk_sim::rammet {

enum class State : std::uint8_t { Idle, Ready, Summoned, Flying };

struct Rammet {
    Vec3 pos{};
    Vec3 vel{};
    State state = State::Idle;
    formation::Runner runner;
    std::optional<world::Command> cmd;
    bool idle_after = false;
    bool present = true;

    // A new Rammet on the side -1 or +1.
    static Rammet new_on_side(double side);
};

struct Move {
    Index summoner = 0;
    std::int32_t tick = 0;
    bool flying = false;
    std::pair<Vec3, Vec3> from{};
    double ramp = 0;
    std::int32_t since = 0;
    std::int32_t guided = 0;
    std::int32_t guided_total = 0;
    std::pair<Vec3, Vec3> launch{};
    bool human = false;
    bool ai_homing = false;
    bool operator==(const Move&) const = default;
};

struct Rules {
    std::array<double, 2> penalty{};
    double acc_control = 0;
    double drag = 0;
    double max_dist = 0;
    double block_dist = 0;
    double chase_weight = 0;
    double special_move_weight = 0;
    double rammet_weight = 0;
    std::int32_t summon_period = 0;

    static Rules from_console(const console::Console& console);
};

// The player (or point) a flying Rammet steers at.
struct Target {
    Vec3 pos{};
    Vec3 vel{};
    double sign = 0;  // the attack sign of the team under attack
    double aim_y = 0;
    bool challenge = false;
};

struct Motion {
    Vec3 pos{};
    Vec3 vel{};
};

// One tick of a flying Rammet from (pos, vel); updates the move's ramp,
// flight count and guided phase.
Motion steer(Move& move, const Rules& rules, const Vec3& pos, const Vec3& vel, const Target& target, const Vec3& stick,
             bool homing);

struct Stick {
    Vec3 stick{};
    bool homing = false;
};
// The computer's stick for a Rammet it steers.
Stick ai_input(Move& move, const Vec3& pos, const Vec3& vel, const Target& target);

// The strike: a guided flight at the target, or straight along the
// summoner's facing without one.
Motion launch(Move& move, const Vec3& pos, const Vec3& summoner_vel, const Vec3& summoner_fwd,
              const std::optional<std::pair<Vec3, Vec3>>& target, bool challenge);

// A point on the way from `from` to `to` that stays a few units short.
Vec3 pursue(const Vec3& from, const Vec3& to);

struct Bat {
    Vec3 pos{};
    Vec3 vel{};
    Vec3 hitter_point{};
};
Bat bat(const Vec3& ball_pos, const Vec3& ball_vel, const Vec3& hitter_pos);

// The horizontal directions of a and b point at each other.
bool from_front(const Vec3& a, const Vec3& b);

}  // namespace zvk_sim::rammet
