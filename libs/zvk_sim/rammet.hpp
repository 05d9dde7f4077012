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

}  // namespace zvk_sim::rammet
