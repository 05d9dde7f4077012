/*
 * Builds label options in a given colour, and wraps or widens content by adjusting ImGui's layout
 * state around the current item.
 */
#include "zvk_launcher/pages/page_parts.hpp"

#include <algorithm>

#include <imgui.h>

#include "zvk_launcher/app/page.hpp"

namespace zvk_launcher::app {

gui::LabelOptions coloured_label(gui::Rgba colour, gui::LabelStyle style) {
    gui::LabelOptions options;
    options.style = style;
    options.colour = colour;
    return options;
}

gui::LabelOptions muted_label(gui::LabelStyle style) { return coloured_label(muted, style); }

void wrapped_label(gui::Context& context, std::string_view text, const gui::LabelOptions& options) {
    // Zero wraps at the window's right edge; the pop must follow, or later text would wrap too.
    ImGui::PushTextWrapPos(0.0f);
    gui::label(context, text, options);
    ImGui::PopTextWrapPos();
}

void span_tile(gui::Context&) {
    // The tile keeps a margin of its own on the right.
    constexpr float tile_margin = 26;
    // An invisible item of no height stretches the tile, at least 1 wide even where no room is
    // left.
    ImGui::Dummy(ImVec2(std::max(1.0f, ImGui::GetContentRegionAvail().x - tile_margin), 0));
}

}  // namespace zvk_launcher::app
