#include "zvk_sim/passing.hpp"

#include <string>

#include "zvk_core/cast.hpp"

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
