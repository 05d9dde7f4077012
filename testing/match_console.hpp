#pragma once
// The console of the test matches: the stock values, and optionally a
// team tuning script that raises the defence weights and the dodge chance
// so that every mode of the computer defence plan and the carriers' dodges
// come up in a computer match.

#include <string_view>

#include "zvk_sim/console.hpp"

namespace zvk_testing {

// The weights are shared entries; the dodge chance is a team entry, so the
// script must run once for each side to reach both teams.
inline constexpr std::string_view defence_weights_script =
    "# every defence and the dodges\n"
    "TeamOPs.RammetWeight 0.3\n"
    "TeamOPs.SpecialMoveWeight 0.3\n"
    "Evading.DodgeProb 1\n";

// With `weights`, the script runs as each team's tuning script in turn,
// with `team` set to side 0 and then side 1, as a match set-up runs them.
zvk_sim::console::Console match_console(bool weights);

}  // namespace zvk_testing
