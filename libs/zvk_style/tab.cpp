/*
 * Draws one tab as an ImGui button in colours of its own and turns the outcome into a
 * gui::Response. The label is measured first, so the layout hears the width before the button is
 * submitted; font and style overrides are popped before the item's state is read back. With a
 * recorder in the context, the tab, its selected fill and its tooltip are also logged.
 */
#include "zvk_style/tab.hpp"

#include <string>

#include <imgui.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"

namespace zvk_style {
namespace {

constexpr gui::Rgba selected_fill{212, 166, 74, 255};
constexpr gui::Rgba selected_text{21, 16, 11, 255};
constexpr gui::Rgba unselected_text{246, 227, 176, 255};
constexpr float rounding = 4;

ImVec4 colour(gui::Rgba c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

// The toolkit's hover and press look for a selected item, over the fill.
ImVec4 mixed(ImVec4 a, ImVec4 b, float t) {
    return ImVec4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

}  // namespace

gui::Response tab(gui::Context& context, bool selected, std::string_view label, float size, std::string_view hover_text) {
    const std::string id(label);
    // Without "##", find gives npos and substr keeps the whole label; "One##left" is measured and
    // recorded as "One" while the full text stays the ImGui id.
    const std::string shown = id.substr(0, id.find("##"));
    // Null leaves the current ImGui font in place, and the PopFont below is then skipped to keep
    // the font stack balanced.
    ImFont* font = context.fonts().has_family("heading") ? context.font("heading", size) : nullptr;
    if (font) ImGui::PushFont(font);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 text = ImGui::CalcTextSize(shown.c_str());
    const ImVec2 button_size(text.x + 2 * style.FramePadding.x, text.y + 2 * style.FramePadding.y);
    gui::before_item(context, button_size.x);

    const ImVec4 fill = selected ? colour(selected_fill) : ImVec4(0, 0, 0, 0);
    const ImVec4 header_hover = style.Colors[ImGuiCol_HeaderHovered];
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, selected ? mixed(fill, header_hover, 0.25f) : header_hover);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, selected ? mixed(fill, header_hover, 0.5f) : style.Colors[ImGuiCol_HeaderActive]);
    ImGui::PushStyleColor(ImGuiCol_Text, colour(selected ? selected_text : unselected_text));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    const bool clicked = ImGui::Button(id.c_str(), button_size);
    // Must match the two variables and four colours pushed above.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(4);
    if (font) ImGui::PopFont();

    gui::Response r;
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    r.rect = {{a.x, a.y}, {b.x, b.y}};
    r.hovered = ImGui::IsItemHovered();
    r.clicked = clicked;
    if (gui::Recorder* recorder = context.recorder()) {
        recorder->items.push_back({gui::ItemKind::Button, id, shown, r.rect, true, selected, std::nullopt,
                                   std::string(hover_text), selected ? selected_text : unselected_text});
        if (selected) recorder->shapes.push_back({gui::ShapeKind::RectFilled, {r.rect.min, r.rect.max}, {selected_fill}, 0, rounding});
    }
    if (!hover_text.empty() && r.hovered) {
        // A string_view need not end in a null, which "%s" needs, hence the copy; the fixed format
        // keeps a percent sign in the text literal.
        const std::string hover(hover_text);
        ImGui::SetTooltip("%s", hover.c_str());
        if (gui::Recorder* recorder = context.recorder()) recorder->items.push_back({gui::ItemKind::Tooltip, {}, hover, r.rect});
    }
    return r;
}

}  // namespace zvk_style
