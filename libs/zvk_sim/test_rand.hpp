#pragma once
// For tests: where a generator stands after a number of steps, to check
// that an operation drew exactly as often as it must.

#include "zvk_sim/rng.hpp"

namespace zvk_sim::testing {

inline rng::Rand after(rng::Rand r, int steps) {
    for (int i = 0; i < steps; ++i) r.next();
    return r;
}

}  // namespace zvk_sim::testing
