/*
 * Copies the modes into the host and finds the current one before the scripts are notified, so
 * that they are told of a finished list.
 */
#include "zvk_game/fe/display_modes.hpp"

#include <algorithm>

namespace zvk_game::fe {

void give_display_modes(zvk_vrell::frontend::FrontEnd& host, zvk_vrell::vm::Vm& vm,
                        const std::vector<display::DisplayMode>& modes, std::uint32_t width, std::uint32_t height) {
    host.display_modes.clear();
    for (const auto& m : modes) host.display_modes.push_back({m.width, m.height, m.depth});
    // The depth must match too: 640 x 480 at 16 is passed over for the same size at 32.
    const auto current = std::find(modes.begin(), modes.end(), display::DisplayMode{width, height, 32});
    host.display_mode = current == modes.end() ? 0xFFFFFFFF : static_cast<std::uint32_t>(current - modes.begin());
    host.note_display_modes(vm);
}

}  // namespace zvk_game::fe
