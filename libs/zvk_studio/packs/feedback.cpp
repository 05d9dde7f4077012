/*
 * Adds small widgets on top of Dear ImGui and the gui kit. Those that draw through ImGui directly
 * and show text also enter it in the context's recorder, when there is one, so that a widget log
 * can find them. Calls that open an ImGui scope close it again after the body, and an empty body
 * is skipped.
 */
#include "zvk_studio/packs/feedback.hpp"

#include <imgui.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"

namespace zvk_studio::packs {

void hover_text(gui::Context& context, const gui::Response& response, const std::string& text) {
    if (text.empty() || !response.hovered) return;
    // The text goes in as an argument, not as the format, so a percent sign in it is shown as it
    // is.
    ImGui::SetTooltip("%s", text.c_str());
    if (context.recorder())
        context.recorder()->items.push_back({gui::ItemKind::Tooltip, {}, text, response.rect});
}

float available_width(gui::Context& context) {
    (void)context;
    return ImGui::GetContentRegionAvail().x;
}

void reserve_width(gui::Context& context, float points) {
    (void)context;
    ImGui::Dummy(ImVec2(points, 0));
}

void section(gui::Context& context, const std::string& title, const std::string& id, bool open_at_first,
             const std::function<void()>& body) {
    // ImGui takes the id only from what follows "###", so a title that changes, say with a count,
    // keeps the section open or closed.
    const std::string label = title + "###" + id;
    const bool open = ImGui::CollapsingHeader(label.c_str(), open_at_first ? ImGuiTreeNodeFlags_DefaultOpen : 0);
    if (context.recorder()) {
        // These calls describe the last item drawn, so the header's rectangle must be read before
        // the body draws anything.
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        gui::Item item{gui::ItemKind::Toggle, id, title, {{a.x, a.y}, {b.x, b.y}}};
        item.selected = open;
        context.recorder()->items.push_back(std::move(item));
    }
    if (open && body) {
        ImGui::Indent();
        body();
        ImGui::Unindent();
    }
}

void wrapped_label(gui::Context& context, std::string_view text, const gui::LabelOptions& options) {
    // Position 0 means wrapping at the right edge of the content region.
    ImGui::PushTextWrapPos(0.0f);
    gui::label(context, text, options);
    ImGui::PopTextWrapPos();
}

gui::Response wrapped_check_box(gui::Context& context, bool& value, const std::string& text) {
    // Text after "##" is not drawn but still forms the id, so two boxes with the same text in one
    // id scope would clash.
    const gui::Response box = gui::check_box(context, value, "##" + text);
    ImGui::SameLine();
    wrapped_label(context, text);
    return box;
}

void next_width(gui::Context& context, float points) {
    (void)context;
    ImGui::SetNextItemWidth(points);
}

void scroll_area(gui::Context& context, const std::string& id, const std::function<void()>& body) {
    (void)context;
    // A size of 0 on both axes takes the space that is left. EndChild is due whatever BeginChild
    // returns.
    ImGui::BeginChild(id.c_str(), ImVec2(0, 0), false);
    if (body) body();
    ImGui::EndChild();
}

void vertical_group(gui::Context& context, const std::function<void()>& body) {
    gui::before_item(context, 0);
    ImGui::BeginGroup();
    // The group's own items stack; the row resumes after it.
    std::vector<gui::Context::Row> rows;
    // The body starts with no rows, so its items are not placed in the outer row; the second swap
    // brings the outer rows back.
    rows.swap(context.rows());
    if (body) body();
    rows.swap(context.rows());
    ImGui::EndGroup();
}

void two_columns(gui::Context& context, const std::string& id, const std::function<void()>& left,
                 const std::function<void()>& right) {
    (void)context;
    ImGui::Columns(2, id.c_str(), false);
    if (left) left();
    ImGui::NextColumn();
    if (right) right();
    // Going back to one column ends the pair; without it, later widgets would stay in the columns.
    ImGui::Columns(1);
}

void empty_hint(gui::Context& context, const gui::Response& response, std::string_view text, const std::string& hint) {
    if (!text.empty() || hint.empty()) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    // Offset by the frame padding, where the field's own text would begin.
    const ImVec2 at(response.rect.min.x + style.FramePadding.x, response.rect.min.y + style.FramePadding.y);
    const ImVec4 weak = style.Colors[ImGuiCol_TextDisabled];
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(weak), hint.c_str());
    if (context.recorder()) {
        gui::Item item{gui::ItemKind::Label, {}, hint, response.rect};
        // Adding 0.5 rounds to nearest instead of cutting off: 0.5 * 255 + 0.5 gives 128.
        item.text_colour = gui::Rgba{static_cast<std::uint8_t>(weak.x * 255 + 0.5f),
                                     static_cast<std::uint8_t>(weak.y * 255 + 0.5f),
                                     static_cast<std::uint8_t>(weak.z * 255 + 0.5f),
                                     static_cast<std::uint8_t>(weak.w * 255 + 0.5f)};
        context.recorder()->items.push_back(std::move(item));
    }
}

}  // namespace zvk_studio::packs
