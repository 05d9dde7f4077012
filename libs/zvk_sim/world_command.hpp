#pragma once
// A player's scripted path: a cubic from one position and velocity to
// another over a tick interval (evaluated with keeper::bezier).

#include <cstdint>

#include "zvk_sim/vec.hpp"

namespace zvk_sim::world {

struct Command {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    Vec3 from{};
    Vec3 from_vel{};
    Vec3 to{};
    Vec3 to_vel{};
    bool operator==(const Command&) const = default;
};

}  // namespace zvk_sim::world
