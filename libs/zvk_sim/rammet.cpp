#include "zvk_sim/rammet.hpp"

#include "zvk_core/cast.hpp"

namespace zvk_sim::rammet {

Rammet Rammet::new_on_side(double side) {
    Rammet r;
    r.pos = {0, 10, 10 * side};
    return r;
}

Rules Rules::from_console(const console::Console& console) {
    // A value of 0, a missing entry and a text all take the fallback.
    auto read = [&](const char* name, double fallback) {
        const auto v = console.first_number(name, 0);
        return v && *v != 0 ? *v : fallback;
    };
    Rules r;
    r.acc_control = read("Rammet.acc_control", 2.5);
    r.drag = read("Rammet.drag", 0.06);
    r.max_dist = read("Rammet.max_dist", 10.0);
    const auto period = console.first_number("Rammet.SummonPeriod", 0);
    r.summon_period = period && *period != 0 ? zvk_core::saturating_cast<std::int32_t>(*period) : 24;
    r.block_dist = read("Beater.block_dist", 1.5);
    r.chase_weight = read("TeamOPs.ChaseWeight", 0.0);
    r.special_move_weight = read("TeamOPs.SpecialMoveWeight", 0.0);
    r.rammet_weight = read("TeamOPs.RammetWeight", 0.0);
    r.penalty = {console.first_number("SeekerPowerBar.RammetPenalty", 0).value_or(0.0),
                 console.first_number("SeekerPowerBar.RammetPenalty", 1).value_or(0.0)};
    return r;
}

}  // namespace zvk_sim::rammet
