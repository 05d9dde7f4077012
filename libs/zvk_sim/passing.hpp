#pragma once
// Passing tuning and the team's passing plan (the records; the pass
// decisions that use them live with the team update).

#include <cstdint>

#include "zvk_sim/console.hpp"
#include "zvk_sim/rng.hpp"

namespace zvk_sim::passing {

struct PassAi {
    float pass_number_base = 0;
    float pass_number_range = 0;
    float pass_out_base = 0;
    float pass_out_range = 0;
    float pass_out_base_gp = 0;
    float pass_out_range_gp = 0;
    float prob_super_passing_mode = 0;
    float combo_prob = 0;
    float combo_min_chain = 0;
    float combo_range_chain = 0;
    float pass_in_front_dist = 0;
    float prob_direct_pass = 0;
    float prob_throw = 0;
    float volley_prob = 0;
    std::int32_t wind_up_base = 0;

    // "Passing.PassAI.*" of the team's side: the first value when it is a
    // number, else 0.
    static PassAi from_console(const console::Console& console, std::size_t team);
    bool operator==(const PassAi&) const = default;
};

struct PassPlan {
    std::int32_t passes_left = 0;
    bool super_passing = false;
    std::int32_t hold = 0;
    std::int32_t combo_left = 0;
    bool operator==(const PassPlan&) const = default;
};

// A fresh plan when the team gains the ball: four draws, a fifth for a combo.
void possession_enter(const PassAi& ai, rng::Rand& rand, bool combos_allowed, PassPlan& plan);
// A new plan once the passes have run out: two to five steps.
void possession_redraw(const PassAi& ai, rng::Rand& rand, bool combos_allowed, PassPlan& plan);

}  // namespace zvk_sim::passing
