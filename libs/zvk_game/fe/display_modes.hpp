#pragma once
// The display modes the front end's options offer, as the live game and
// the `screen` tool give them to it.

#include <cstdint>
#include <vector>

#include "zvk_game/display/modes.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_game::fe {

// The host's list of display modes from `modes`, the current one the entry
// of width x height at depth 32 (none, -1, when it is not listed); then the
// scripts are told.
void give_display_modes(zvk_vrell::frontend::FrontEnd& host, zvk_vrell::vm::Vm& vm,
                        const std::vector<display::DisplayMode>& modes, std::uint32_t width, std::uint32_t height);

}  // namespace zvk_game::fe
