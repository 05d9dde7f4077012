#pragma once
// What the fe_session target and its seeds share: the synthetic front end's
// files that an input may replace, chosen by its first byte.

#include <array>
#include <string_view>

namespace zvk_fuzz::fe_session {

inline constexpr std::array<std::string_view, 10> kFiles = {
    "frontend/scripts/title.vso",   "frontend/scripts/menu.vso",    "frontend/scripts/initialisedatastore.vso",
    "frontend/scripts/resources.vso", "frontend/ScrnLst/game.flo",  "frontend/ScrnLst/Screens.lst",
    "language/US/COMMON.STS",       "language/INDEX.SDX",           "frontend/Wipes/fade.wpe",
    "frontend/Puppets/Menu.FAS",
};

}  // namespace zvk_fuzz::fe_session
