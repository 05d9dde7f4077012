/*
 * Turns pad states into the simulation's input for human teams: `drive_humans` goes through both
 * teams, picks a pad state for each human one and runs it through `make_input`.
 */
#include "zvk_game/fematch/inputs.hpp"

#include <algorithm>
#include <cmath>

#include "zvk_game/play/input.hpp"

namespace zvk_game::fematch {

zvk_sim::human::Input make_input(const zvk_sim::human::Pad& pad, const View& view, bool combos) {
    // The match window's forward is (x, z) along the ground; the view here
    // gives the same direction with its parts the other way round.
    return play::team_input(pad, play::Forward{view[1], view[0]}, combos);
}

std::optional<zvk_sim::human::Input> drive_humans(MatchRun& run, const View& view) {
    auto& teams = run.match.teams;
    const bool both = teams[0].human && teams[1].human;
    for (std::size_t t = 0; t < 2; ++t) {
        if (!teams[t].human) continue;
        const controls::Controls& source = t == 1 && both && run.controls[1].gamepad ? run.controls[1] : run.controls[0];
        teams[t].input = make_input(source.pad, view, run.match.combos_on);
        teams[t].boost_hold = play::boost_hold(teams[t].boost_hold, teams[t].input.boost_held);
        // The race takes the pad without the view, so its stick is not turned with the camera.
        if (run.match.race) run.match.race->seekers[t].pad = play::seeker_pad(source.pad);
    }
    if (!teams[0].human && !teams[1].human) return std::nullopt;
    // When only team 1 is human this is still the first pad state, the one that team was driven
    // from above.
    return make_input(run.controls[0].pad, view, run.match.combos_on);
}

bool let_go(const zvk_sim::human::Pad& pad) {
    const auto up = [](bool b) { return !b; };
    // A NaN axis counts as not let go, while a pushed stick does not matter.
    return std::all_of(pad.held.begin(), pad.held.end(), up) && std::all_of(pad.pressed.begin(), pad.pressed.end(), up) &&
           std::none_of(pad.axes.begin(), pad.axes.end(), [](double a) { return std::isnan(a); });
}

}  // namespace zvk_game::fematch
