/*
 * Builds the dark palette, picks a widget state's visuals and writes a theme into ImGui's style.
 * The kit's colours are premultiplied and ImGui's are not, so each colour apply_theme writes goes
 * through straight first. The theme is only read, so a changed theme shows in ImGui after another
 * apply_theme.
 */
#include "gui/theme.hpp"

#include <algorithm>

#include <imgui.h>

namespace gui {
namespace {

constexpr Rgba grey(std::uint8_t v) { return {v, v, v, 255}; }

// ImGui keeps straight colours.
ImVec4 straight(Rgba c) {
    // Nothing can be recovered from zero alpha, and the division below would be by zero.
    if (c.a == 0) return ImVec4(0, 0, 0, 0);
    const float a = c.a / 255.0f;
    // Undoes the premultiplication: faint_bg {5, 5, 5, 5} becomes white at 5/255 alpha. The cap
    // holds a channel larger than its alpha, such as 10 over 5, at 1.
    const auto channel = [a](std::uint8_t v) { return std::min(v / 255.0f / a, 1.0f); };
    return ImVec4(channel(c.r), channel(c.g), channel(c.b), a);
}

}  // namespace

Visuals dark_visuals() {
    Visuals v;
    v.window_fill = grey(27);
    v.panel_fill = grey(27);
    v.window_stroke = {1, grey(60)};
    v.selection_bg = {0, 92, 128, 255};
    v.selection_stroke = {1, {192, 222, 255, 255}};
    v.hyperlink = {90, 170, 255, 255};
    v.faint_bg = {5, 5, 5, 5};
    v.extreme_bg = grey(10);
    v.code_bg = grey(64);
    v.warn = {255, 143, 0, 255};
    v.error = {255, 0, 0, 255};
    WidgetStates& w = v.widgets;
    w.noninteractive = {grey(27), grey(27), {1, grey(60)}, {1, grey(140)}, 2, 0};
    w.inactive = {grey(60), grey(60), {0, {}}, {1, grey(215)}, 2, 0};
    w.hovered = {grey(70), grey(70), {1, grey(150)}, {1.5f, grey(245)}, 3, 1};
    w.active = {grey(55), grey(55), {1, grey(255)}, {2, grey(255)}, 2, 1};
    w.open = {grey(27), grey(45), {1, grey(60)}, {1, grey(210)}, 2, 0};
    return v;
}

// The order decides: disabled beats all, and pressed comes before hovered because a pressed item
// is usually hovered too. The reference points into the theme, so it must not outlive it.
const WidgetVisuals& state_visuals(const Theme& theme, bool enabled, bool hovered, bool pressed) {
    const WidgetStates& w = theme.visuals.widgets;
    if (!enabled) return w.noninteractive;
    if (pressed) return w.active;
    if (hovered) return w.hovered;
    return w.inactive;
}

void apply_theme(const Theme& theme, ImGuiStyle& style) {
    const Visuals& v = theme.visuals;
    const WidgetStates& w = v.widgets;
    style.ItemSpacing = ImVec2(theme.spacing.item_spacing.x, theme.spacing.item_spacing.y);
    style.FramePadding = ImVec2(theme.spacing.button_padding.x, theme.spacing.button_padding.y);
    style.WindowRounding = v.window_rounding;
    style.PopupRounding = v.menu_rounding;
    style.ChildRounding = v.window_rounding;
    style.WindowBorderSize = v.window_stroke.width;
    style.PopupBorderSize = v.window_stroke.width;
    // ImGui has one frame rounding and border width for all states, so the state at rest supplies
    // them. In the dark visuals that width is 0, and hovered's outline of 1 does not reach ImGui
    // here.
    style.FrameRounding = w.inactive.rounding;
    style.GrabRounding = w.inactive.rounding;
    style.FrameBorderSize = w.inactive.bg_stroke.width;
    ImVec4* c = style.Colors;
    // Without an override, the text colour already in the style stays.
    if (v.override_text_colour) c[ImGuiCol_Text] = straight(*v.override_text_colour);
    c[ImGuiCol_TextDisabled] = straight(w.noninteractive.fg_stroke.colour);
    c[ImGuiCol_WindowBg] = straight(v.window_fill);
    c[ImGuiCol_PopupBg] = straight(v.window_fill);
    c[ImGuiCol_ChildBg] = straight(v.panel_fill);
    // ImGui has one border colour for windows and frames alike.
    c[ImGuiCol_Border] = straight(v.window_stroke.colour);
    c[ImGuiCol_Separator] = straight(w.noninteractive.bg_stroke.colour);
    c[ImGuiCol_TextSelectedBg] = straight(v.selection_bg);
    c[ImGuiCol_NavHighlight] = straight(v.selection_stroke.colour);
    // ImGui fills a selected Selectable with Header, hence the selection colour.
    c[ImGuiCol_Header] = straight(v.selection_bg);
    c[ImGuiCol_HeaderHovered] = straight(w.hovered.weak_bg_fill);
    c[ImGuiCol_HeaderActive] = straight(w.active.weak_bg_fill);
    // Buttons take the weak fill and frames the full one, so a theme can tell them apart.
    c[ImGuiCol_Button] = straight(w.inactive.weak_bg_fill);
    c[ImGuiCol_ButtonHovered] = straight(w.hovered.weak_bg_fill);
    c[ImGuiCol_ButtonActive] = straight(w.active.weak_bg_fill);
    c[ImGuiCol_FrameBg] = straight(w.inactive.bg_fill);
    c[ImGuiCol_FrameBgHovered] = straight(w.hovered.bg_fill);
    c[ImGuiCol_FrameBgActive] = straight(w.active.bg_fill);
    c[ImGuiCol_TableRowBgAlt] = straight(v.faint_bg);
}

}  // namespace gui
