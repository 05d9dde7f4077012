#include "gui/widgets.hpp"

#include <imgui.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"

namespace gui {
namespace {

Rect last_rect() {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    return {{a.x, a.y}, {b.x, b.y}};
}

std::string shown_text(std::string_view label) {
    const std::size_t cut = label.find("##");
    return std::string(label.substr(0, cut));
}

void log(Context& context, Item item) {
    if (context.recorder()) context.recorder()->items.push_back(std::move(item));
}

// The hover text of the last item, disabled or not.
void hover_text(Context& context, const std::string& text) {
    if (text.empty() || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    ImGui::SetTooltip("%s", text.c_str());
    log(context, {ItemKind::Tooltip, {}, text, last_rect()});
}

}  // namespace

Response button(Context& context, std::string_view label_text, const ButtonOptions& options) {
    const std::string id(label_text);
    const std::string text = shown_text(label_text);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 size = options.size ? ImVec2(options.size->x, options.size->y)
                                     : ImVec2(ImGui::CalcTextSize(text.c_str()).x + 2 * style.FramePadding.x, 0);
    before_item(context, size.x);
    if (!options.enabled) ImGui::BeginDisabled();
    const bool clicked = ImGui::Button(id.c_str(), size);
    if (!options.enabled) ImGui::EndDisabled();
    Response r;
    r.rect = last_rect();
    r.enabled = options.enabled;
    r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    r.clicked = clicked && options.enabled;
    log(context, {ItemKind::Button, id, text, r.rect, options.enabled, std::nullopt, std::nullopt, options.hover_text});
    hover_text(context, options.hover_text);
    return r;
}

void label(Context& context, std::string_view text_view) {
    const std::string text(text_view);
    before_item(context, ImGui::CalcTextSize(text.c_str()).x);
    ImGui::TextUnformatted(text.c_str());
    log(context, {ItemKind::Label, {}, text, last_rect()});
}

}  // namespace gui
