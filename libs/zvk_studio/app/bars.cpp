/*
 * Lays out the studio's top and bottom bands and the separators in their rows. A band is drawn at
 * the height remembered under its id while its content is measured; a different result is stored
 * and a repaint requested, so the height settles a frame later.
 */
#include "zvk_studio/app/bars.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"

namespace zvk_studio::app {

namespace {

constexpr float min_band = 20;
// Before a band has been measured once.
constexpr float first_guess = 28;

}  // namespace

gui::Frame bar_frame() { return {gui::Rgba{31, 24, 18, 255}, {10, 6}, {}}; }

void band(gui::Context& context, Band side, const std::string& id, const gui::Frame& frame,
          const std::function<void()>& content) {
    const float height = context.panel_size(id, first_guess);
    // Starts at the current height, so nothing is stored if the content callback does not run.
    float measured = height;
    const auto inside = [&](gui::Rect inner) {
        if (content) content();
        // The cursor already stands one item spacing below the last item, so that gap is taken
        // off. With 18 points used and a margin of 6, the band becomes 30.
        const float used = ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y - inner.min.y;
        measured = std::max(min_band, std::ceil(used + 2 * frame.margin.y));
    };
    const gui::BandPanel panel{id, height, min_band, false, frame};
    if (side == Band::Top)
        gui::top_panel(context, panel, inside);
    else
        gui::bottom_panel(context, panel, inside);
    if (measured != height) {
        context.panel_size(id, measured) = measured;
        context.request_repaint();
    }
}

void row_separator(gui::Context& context) {
    gui::before_item(context, 1);
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    if (context.recorder()) {
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        context.recorder()->items.push_back({gui::ItemKind::Separator, {}, {}, {{a.x, a.y}, {b.x, b.y}}});
    }
}

}  // namespace zvk_studio::app
