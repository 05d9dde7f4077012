#pragma once
// The crowd-cutscene tables of the synthetic game data: one row for Carrow
// against Vask at the summer home ground, and a last row for every other
// match. Also the fuzz target's seed.

#include <string_view>

namespace zvk_testing::game_data {

inline constexpr std::string_view kCrowdTables =
    "// crowd cutscenes\n"
    "CCS.AddCCSItem GoalA \"CSGoal01\" x\n"
    "CCS.AddCCSItem WinA \"CSWin01\" x\n"
    "CCS.AddCCSCharacterItem ZR1 \"referee\" x\n"
    "CCS.AddCCSCharacterItem CM1 \"tovin\" x\n"
    "CCS.AddCCSCharacterItem CM2 \"harnemy\" x\n"
    "CCS.AddCCSRefereeItem ENG ZR1\n"
    "CCS.AddCCSCMatchItem E CWR VSK BKZ ENG CM1 CM2 \"\" \"\" GoalA \"\" \"\" \"\" \"\" \"\" \"\" \"\" WinA\n"
    "CCS.AddCCSCMatchItem * * * * GER \"\" \"\" \"\" \"\" GoalA\n";

}  // namespace zvk_testing::game_data
