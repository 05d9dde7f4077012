/*
 * Loads one team's passing numbers from the console and rolls the random plan: how many passes to
 * make, how long to hold the ball and how long a combo runs. The tuning is mostly kept as floats,
 * which the rolls widen to double before calculating. Both roll functions write into the caller's
 * plan and advance the caller's generator, so the order and number of their draws shape whatever
 * is drawn from it later. A combo count that is not drawn again stays as it was.
 */
#include "zvk_sim/passing.hpp"

#include <algorithm>
#include <climits>
#include <string>

#include "zvk_core/cast.hpp"
#include "zvk_sim/vec.hpp"

namespace zvk_sim::passing {

PassAi PassAi::from_console(const console::Console& console, std::size_t team) {
    auto read = [&](const char* suffix) {
        return console.first_number(std::string("Passing.PassAI.") + suffix, team != 0 ? 1 : 0).value_or(0.0);
    };
    auto f = [&](const char* suffix) { return static_cast<float>(read(suffix)); };
    PassAi ai;
    ai.pass_number_base = f("PassNumberBase");
    ai.pass_number_range = f("PassNumberRange");
    ai.pass_out_base = f("PassOutBase");
    ai.pass_out_range = f("PassOutRange");
    ai.pass_out_base_gp = f("PassOutBaseGP");
    ai.pass_out_range_gp = f("PassOutRangeGP");
    ai.prob_super_passing_mode = f("ProbSuperPassingMode");
    ai.combo_prob = f("ComboProb");
    ai.combo_min_chain = f("ComboMinChain");
    ai.combo_range_chain = f("ComboRangeChain");
    ai.pass_in_front_dist = f("PassInFrontDist");
    ai.prob_direct_pass = f("ProbDirectPass");
    ai.prob_throw = f("ProbThrow");
    ai.volley_prob = f("VolleyProb");
    ai.wind_up_base = zvk_core::saturating_cast<std::int32_t>(read("WindUpBase"));
    return ai;
}

}  // namespace zvk_sim::passing

namespace zvk_sim::passing {

namespace {

double f(float v) { return static_cast<double>(v); }

}  // namespace

// Takes four draws before using them, so the generator moves by that much even when combos are
// off.
void possession_enter(const PassAi& ai, rng::Rand& rand, bool combos_allowed, PassPlan& plan) {
    const double u1 = rand.unit();
    const double u2 = rand.unit();
    const double u3 = rand.unit();
    const double u4 = rand.unit();
    const bool super = u2 < f(ai.prob_super_passing_mode);
    const bool combo = u4 < f(ai.combo_prob);
    const double base = f(super ? ai.pass_out_base_gp : ai.pass_out_base);
    const double range = f(super ? ai.pass_out_range_gp : ai.pass_out_range);
    plan.passes_left = trunc_i32(f(ai.pass_number_base) + u1 * f(ai.pass_number_range));
    // The base is cut to whole ticks before the range is added: 1.03 gives 24, and 6.6 more gives
    // 30, not 31.
    const double b = static_cast<double>(trunc_i32(base * 24));
    plan.hold = trunc_i32(b + (range * u3) * 24);
    plan.super_passing = super;
    if (combos_allowed && combo) {
        const double u5 = rand.unit();
        plan.combo_left = trunc_i32(f(ai.combo_min_chain) + f(ai.combo_range_chain) * u5);
    }
}

void possession_redraw(const PassAi& ai, rng::Rand& rand, bool combos_allowed, PassPlan& plan) {
    const double u1 = rand.unit();
    plan.passes_left = trunc_i32(f(ai.pass_number_base) + f(ai.pass_number_range) * u1);
    const double u2 = rand.unit();
    const bool super = f(ai.prob_super_passing_mode) > u2;
    plan.super_passing = super;
    const double base = f(super ? ai.pass_out_base_gp : ai.pass_out_base);
    const double range = f(super ? ai.pass_out_range_gp : ai.pass_out_range);
    const std::int32_t R = trunc_i32(range * 24);
    const std::int32_t B = trunc_i32(base * 24);
    // Also keeps the remainder below from dividing by zero. The hold lies from B to B + R - 1: B =
    // 12 and R = 24 give 12 to 35.
    if (R > 0) {
        // Summed wide: B may sit at the bottom of the range.
        const std::int64_t hold = static_cast<std::int64_t>(B) + static_cast<std::int64_t>(rand.next()) % R;
        plan.hold = static_cast<std::int32_t>(std::clamp<std::int64_t>(hold, INT32_MIN, INT32_MAX));
    } else {
        plan.hold = B;
    }
    // A running combo keeps its count and costs no draw; with none running, u is spent even when
    // combos are off.
    if (plan.combo_left == 0) {
        const double u = rand.unit();
        if (combos_allowed && f(ai.combo_prob) > u) {
            const double u5 = rand.unit();
            plan.combo_left = trunc_i32(f(ai.combo_min_chain) + f(ai.combo_range_chain) * u5);
        }
    }
}

}  // namespace zvk_sim::passing
