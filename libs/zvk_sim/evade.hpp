#pragma once
// A computer ball carrier's evasion state and its tuning (the records).

#include <cstdint>

#include <utility>

#include "zvk_sim/rng.hpp"
#include "zvk_sim/vec.hpp"

namespace zvk_sim::evade {

enum class Mode : std::uint8_t { None, Loop, Weave, Dodge, Spin };

struct Probs;

struct Input {
    double sign = 0;  // the carrier team's attack sign
    Vec3 carrier_pos{}, carrier_vel{}, carrier_fwd{};
    // The opponents' active player; without one, far away and still.
    Vec3 chaser_pos{1000000, 0, 0}, chaser_vel{};
    double line = 0;  // 97.5 x the pitch scale
    bool wide = false;
    bool dodge_ok = false;
};

struct Output {
    Vec3 dir{};
    bool dodge = false;
    std::uint8_t dodge_type = 0;  // 6, 7, 8 or 9 when `dodge`
};

struct Evade {
    Mode mode = Mode::None;
    Mode prev = Mode::None;
    std::int32_t counter = 0;
    double sign = 0;
    bool behind = false;
    Index leg = 0;
    bool operator==(const Evade&) const = default;

    // One tick of the carrier's evasion; draws in a fixed order.
    Output update(rng::Rand& rand, const Probs& probs, const Input& in);

};

struct Probs {
    double spin = 0;
    double weave = 0;
    double dodge = 0;
    double roll = 0;
    double loop_ = 0;
    bool operator==(const Probs&) const = default;
};

// A sidestep from a chaser that would arrive within a second: the new
// direction, and whether it went to the carrier's left of the chaser's path.
std::pair<Vec3, bool> avoid(const Vec3& dir, const Input& in);

}  // namespace zvk_sim::evade
