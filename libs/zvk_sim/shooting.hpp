#pragma once
// The six hoops: indices 0-2 are defended by team 0 at +x, 3-5 by team 1
// at -x.

#include <array>
#include <optional>
#include <span>
#include <utility>

#include "zvk_sim/rng.hpp"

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

// A hoop list entry: the hoop's index and position.
using Candidate = std::pair<Index, Vec3>;

// The entry whose horizontal bearing from `from` lies nearest `dir`.
std::optional<Index> nearest_bearing(const Vec3& from, const Vec3& dir, std::span<const Candidate> list);

// A random hoop away from the keeper, surer with more skill; one draw
// unless the list is empty or there is no keeper.
std::optional<Index> pick_hoop(rng::Rand& rand, const Vec3& from, const std::optional<Vec3>& keeper,
                               std::span<const Candidate> list, float skill);

}  // namespace zvk_sim::shooting
