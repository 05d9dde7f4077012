/*
 * Offers a list of preset screen sizes that set the editor's preview size, and a helper that draws
 * two drag fields for a pair of floats.
 */
#include "zvk_studio/panels/screen_sizes.hpp"

#include <string>

#include "gui/numbers.hpp"
#include "gui/widgets.hpp"
#include "zvk_studio/app/editor.hpp"

namespace zvk_studio::panels {

// The count is part of the type, so adding a preset means raising it too.
const std::array<ScreenPreset, 11> screen_presets{{
    {"640 x 480 (4:3, the original's)", {640, 480}},
    {"1024 x 768 (4:3)", {1024, 768}},
    {"1280 x 720 (16:9)", {1280, 720}},
    {"1600 x 900 (16:9)", {1600, 900}},
    {"1920 x 1080 (16:9)", {1920, 1080}},
    {"2560 x 1440 (16:9)", {2560, 1440}},
    {"3840 x 2160 (16:9)", {3840, 2160}},
    {"1280 x 800 (16:10)", {1280, 800}},
    {"1920 x 1200 (16:10)", {1920, 1200}},
    {"2560 x 1080 (21:9)", {2560, 1080}},
    {"3440 x 1440 (21:9)", {3440, 1440}},
}};

void screen_sizes(app::Editor& editor, gui::Context& context) {
    for (const ScreenPreset& p : screen_presets) {
        // The current size is matched by value, so no row is marked when it is not one of the
        // presets.
        if (gui::selectable_label(context, p.size == editor.screen, p.label).clicked) {
            editor.screen = p.size;
            // Refits the view after the new size is set.
            editor.view.fit();
        }
    }
}

// Returns true if either field changed. Each float is edited through a double and written back
// only on a change, so an untouched value keeps its exact bits.
bool pair(gui::Context& context, const char* id, float& first, float& second, double speed) {
    bool changed = false;
    const std::string base(id);
    for (float* v : {&first, &second}) {
        double value = *v;
        // The suffix gives the two fields different ids under one base.
        const std::string field = base + (v == &first ? "##first" : "##second");
        if (gui::drag_value(context, field.c_str(), value, {.speed = speed, .decimals = 4})) {
            *v = static_cast<float>(value);
            changed = true;
        }
    }
    return changed;
}

}  // namespace zvk_studio::panels
