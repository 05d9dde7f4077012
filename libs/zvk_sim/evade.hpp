#pragma once
// A computer ball carrier's evasion state and its tuning (the records).

#include <cstdint>

#include "zvk_sim/vec.hpp"

namespace zvk_sim::evade {

enum class Mode : std::uint8_t { None, Loop, Weave, Dodge, Spin };

struct Evade {
    Mode mode = Mode::None;
    Mode prev = Mode::None;
    std::int32_t counter = 0;
    double sign = 0;
    bool behind = false;
    Index leg = 0;
    bool operator==(const Evade&) const = default;
};

struct Probs {
    double spin = 0;
    double weave = 0;
    double dodge = 0;
    double roll = 0;
    double loop_ = 0;
    bool operator==(const Probs&) const = default;
};

}  // namespace zvk_sim::evade
