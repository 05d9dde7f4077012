#pragma once
// The facts the match camera reads from the match for one team, gathered
// fresh every tick.

#include <array>
#include <optional>
#include <string>

#include "zvk_core/result.hpp"
#include "zvk_game/matchcam/view.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::matchcam {

// The camera team's Rammet strike under way.
struct RammetMove {
    bool flying = false;
    Vec3 pos;
    Vec3 vel;
};

struct TeamError {
    zvk_sim::Index team = 0;
    std::string text() const;
};

struct Inputs {
    zvk_sim::Index team = 0;
    bool held = false;
    std::optional<zvk_sim::Index> holder_team;
    Vec3 ball, ball_vel;
    Vec3 subject, subject_vel;
    Vec3 rival;
    std::optional<RammetMove> rammet;
    bool rival_rammet = false;
    Vec3 attack_hoops, own_hoops;
    float floor = 0;
    bool boosting = false;
    bool keeper_holds = false;
    std::optional<Vec3> tackle_target;
    std::array<std::optional<Vec3>, 2> keep;

    // Only teams 0 and 1 exist.
    static zvk_core::Result<Inputs, TeamError> of(const zvk_sim::world::Match& match, zvk_sim::Index team);
};

}  // namespace zvk_game::matchcam
