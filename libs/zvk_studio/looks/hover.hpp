#pragma once
// The looks mode's hover texts on the last drawn item, logged as the
// kit's own are (internal to the looks mode).

#include <string>

#include <imgui.h>

#include "gui/context.hpp"
#include "gui/widget_log.hpp"

namespace zvk_studio::looks::detail {

inline void hover_text(gui::Context& context, const std::string& text) {
    if (context.recorder() && !context.recorder()->items.empty()) context.recorder()->items.back().hover_text = text;
    if (text.empty() || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    ImGui::SetTooltip("%s", text.c_str());
    if (context.recorder()) {
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        context.recorder()->items.push_back({gui::ItemKind::Tooltip, {}, text, {{a.x, a.y}, {b.x, b.y}}});
    }
}

}  // namespace zvk_studio::looks::detail
