/*
 * Draws one bar through ImGui and, when the context has a recorder, logs the rectangle ImGui gave
 * it.
 */
#include "gui/progress.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"

namespace gui {

void progress_bar(Context& context, float fraction, std::string_view text, Rgba fill) {
    // NaN and infinities count as 0; `std::clamp` alone would let NaN through.
    const float shown = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    const std::string overlay(text);
    before_item(context, ImGui::GetContentRegionAvail().x);
    const float a = fill.a / 255.0f;
    // ImGui takes straight colours, so alpha is divided out: 64 at alpha 128 gives 0.5. Alpha 0
    // gives black without dividing.
    const auto straight = [a](std::uint8_t v) { return a > 0 ? std::min(v / 255.0f / a, 1.0f) : 0.0f; };
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ImVec4(straight(fill.r), straight(fill.g), straight(fill.b), a));
    ImGui::ProgressBar(shown, ImVec2(-1, 0), overlay.c_str());
    ImGui::PopStyleColor();
    if (Recorder* recorder = context.recorder()) {
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        Item item{ItemKind::ProgressBar, {}, overlay, {{min.x, min.y}, {max.x, max.y}}};
        // The log keeps the raw fraction, so 1.5 stays 1.5 though the bar is drawn full.
        item.value = fraction;
        recorder->items.push_back(std::move(item));
    }
}

}  // namespace gui
