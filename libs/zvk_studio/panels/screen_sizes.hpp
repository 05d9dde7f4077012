#pragma once
// The toolbar's screen choice's body, and the details panel's pair of
// number fields.

#include <array>
#include <cstdint>

namespace gui {
class Context;
}

namespace zvk_studio::app {
class Editor;
}

namespace zvk_studio::panels {

struct ScreenPreset {
    const char* label;
    std::array<std::uint32_t, 2> size;
};

extern const std::array<ScreenPreset, 11> screen_presets;

// The presets as selectable labels; a click sets the reference screen and
// fits the view, also for the one already chosen.
void screen_sizes(app::Editor& editor, gui::Context& context);

// Two number fields side by side in the caller's row, `speed` a point,
// at most 4 decimals. True when either changed.
bool pair(gui::Context& context, const char* id, float& first, float& second, double speed);

}  // namespace zvk_studio::panels
