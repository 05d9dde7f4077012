#pragma once
// The two set pieces that take over the match camera for a while: the
// centre of the pitch before a kick-off, blended into the live camera
// after it, and the scoring end after a goal.

#include <cstddef>
#include <cstdint>

#include "zvk_game/matchcam/view.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::shots {

using scene_math::Vec3;

struct Shots {
    // 0 none, 1 kick-off shot, 2 blend into the live view, 3 goal shot.
    int kind = 0;
    std::uint32_t counter = 0;
    Vec3 lobbet;  // where the goal was seen
    std::size_t event_index = 0;

    // Once per tick after the match stepped; true when the camera must cut.
    bool tick(const zvk_sim::world::Match& match);
    // The view to use now; `live` unchanged while no shot runs.
    matchcam::View view(const zvk_sim::world::Match& match, zvk_sim::Index team, const matchcam::View& live) const;
};

}  // namespace zvk_game::shots
