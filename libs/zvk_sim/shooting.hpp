#pragma once
// The six hoops: indices 0-2 are defended by team 0 at +x, 3-5 by team 1
// at -x.

#include <array>

#include "zvk_sim/vec.hpp"

namespace zvk_sim::shooting {

struct Hoop {
    Vec3 pos{};
    Index team = 0;
    bool operator==(const Hoop&) const = default;
};

// Laid out from the pitch's goal scale s and goal height h.
inline std::array<Hoop, 6> hoops(double s, double h) {
    const double x = 97.5 * s;
    return {{{{x, h + 3.75, -7.5}, 0},
             {{x, h + 7.5, 0.0}, 0},
             {{x, h, 7.5}, 0},
             {{-x, h + 3.75, 7.5}, 1},
             {{-x, h + 7.5, 0.0}, 1},
             {{-x, h, -7.5}, 1}}};
}

}  // namespace zvk_sim::shooting
