/*
 * Lays out, hit-tests and paints one button per call, keeping no state of its own between frames.
 * The space is taken and the pointer handled first, so a button scrolled out of view still answers
 * and is recorded; painting comes after the visibility check. The layers go down in order: glow,
 * gradient, outline, inner line, then label and arrow. The response is returned unchanged by the
 * painting.
 */
#include "zvk_style/ornate/button.hpp"

#include <algorithm>
#include <cfloat>
#include <string>

#include <fmt/format.h>
#include <imgui.h>

#include "gui/context.hpp"
#include "gui/cursor.hpp"
#include "gui/layout.hpp"
#include "gui/painter.hpp"
#include "zvk_style/ornate/colour.hpp"
#include "zvk_style/ornate/painters.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_style::ornate {
namespace {

using gui::Rgba;
using gui::Vec2;

// Disabled colours are mixed 60 percent of the way to this grey.
constexpr Rgba grey_40{0x28, 0x28, 0x28, 255};
constexpr Rgba green{0x2F, 0x7D, 0x3A, 255};
constexpr Rgba dark_green{0x17, 0x47, 0x20, 255};
// An alpha of 204 out of 255 is 80 percent, and 179 is about 70.
constexpr Rgba dark_gold_80{112, 85, 34, 204};
constexpr Rgba gold_70{148, 116, 52, 179};
constexpr Rgba muted_label{0x7A, 0x73, 0x5E, 255};

// What differs between the two looks; arrow_factor scales the arrow by the text size only when the
// art has the icon.
struct Style {
    Rgba light, dark;
    float radius;
    float outline;
    Rgba glow;
    float glow_extent;
    bool inner_line;
    std::string_view arrow_icon;
    float arrow_factor;
};

constexpr Style play{green, dark_green, 10, 2.5f, gold, 14, true, "icon_play_arrow", 0.7f};
constexpr Style secondary_style{hover_navy, navy, 5, 1.2f, gold_70, 8, false, "icon_right", 0.75f};

}  // namespace

gui::Response button(gui::Context& context, Vec2 size, const Art& art, std::string_view label, bool secondary,
                     float text_size, bool arrow, bool enabled) {
    const Style& style = secondary ? secondary_style : play;
    gui::before_item(context, size.x);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Negative sizes count as zero, here and in the rectangle below, so the space taken and the
    // area that reacts agree.
    ImGui::Dummy(ImVec2(std::max(size.x, 0.0f), std::max(size.y, 0.0f)));
    const gui::Rect r{{at.x, at.y}, {at.x + std::max(size.x, 0.0f), at.y + std::max(size.y, 0.0f)}};
    // The id string comes from the label, so two buttons with the same label ask for the same id
    // string.
    gui::Response response = gui::interact(context, fmt::format("##ornate {}", label), r, enabled);
    if (response.hovered) gui::set_cursor(context, enabled ? gui::Cursor::PointingHand : gui::Cursor::Default);
    if (gui::Recorder* recorder = context.recorder()) {
        recorder->items.push_back({gui::ItemKind::Button, fmt::format("##ornate {}", label), std::string(label), r,
                                   enabled});
    }
    if (!ImGui::IsRectVisible(at, ImVec2(r.max.x, r.max.y))) return response;

    // ImGui gives the first item of a focused window its navigation focus
    // without any key pressed: only the pointer lights the button.
    const bool lit = enabled && response.hovered;
    const bool held = enabled && response.interact_pointer.has_value();
    // Holding swaps the gradient's ends, which makes the button look pressed in.
    Rgba top = held ? style.dark : style.light;
    Rgba bottom = held ? style.light : style.dark;
    Rgba outline = lit ? pale_gold : gold;
    if (!enabled) {
        // For the play style, green (47, 125, 58) becomes (43, 74, 47).
        top = lerp(style.light, grey_40, 0.6f);
        bottom = lerp(style.dark, grey_40, 0.6f);
        outline = lerp(gold, grey_40, 0.6f);
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 clip_min = list->GetClipRectMin(), clip_max = list->GetClipRectMax();
    gui::Painter painter(list, {{clip_min.x, clip_min.y}, {clip_max.x, clip_max.y}}, context.recorder());
    // Painted first so that the fill covers whatever part of the glow lies under the button.
    if (lit) glow(painter, r, style.glow, style.radius, style.glow_extent);
    fill_gradient(painter, context, r, top, bottom, true, style.radius);
    painter.rect_stroke(r, radius_of(style.radius), {style.outline, outline}, gui::StrokeSide::Inside);
    if (style.inner_line) {
        // Four pixels in, with the corner radius cut by 3: 10 becomes 7.
        painter.rect_stroke(r.expand(-4), radius_of(style.radius - 3), {1.0f, dark_gold_80}, gui::StrokeSide::Inside);
    }

    const Rgba colour = enabled ? pale_gold : muted_label;
    ImFont* font = context.font(heading_family(), text_size);
    if (!font) font = ImGui::GetFont();
    const std::string text(label);
    const ImVec2 laid = text.empty() ? ImVec2(0, 0)
                                     : font->CalcTextSizeA(text_size, FLT_MAX, 0.0f, text.data(),
                                                           text.data() + text.size());
    const auto icon = art.get(style.arrow_icon);
    float a = 0, g = 0;
    if (arrow) {
        // With text of 20 an icon is 14 wide after a gap of 8, and a vector arrow 11 wide after a
        // gap of 10.
        a = icon ? text_size * style.arrow_factor : 0.55f * text_size;
        g = icon ? 0.4f * text_size : 0.5f * text_size;
    }
    const float cx = (r.min.x + r.max.x) / 2, cy = (r.min.y + r.max.y) / 2;
    // Label, gap and arrow are centred as one row.
    const float left = cx - (laid.x + (arrow ? g + a : 0.0f)) / 2;
    if (!text.empty()) painter.text({left, cy - laid.y / 2}, gui::Align::Min, gui::Align::Min, text, font, text_size, colour);
    if (!arrow) return response;
    const float x = left + laid.x + g;
    if (icon) {
        painter.image(icon->id(), {{x, cy - a / 2}, {x + a, cy + a / 2}}, {{0, 0}, {1, 1}}, colour);
        return response;
    }
    // The vector arrows are placed around a point 35 percent into the arrow's width.
    const float ax = x + 0.35f * a;
    if (secondary) {
        const float h = a / 2;
        const Vec2 chevron[] = {{ax - 0.4f * h, cy - h}, {ax + 0.4f * h, cy}, {ax - 0.4f * h, cy + h}};
        painter.line(chevron, {1.8f, colour});
    } else {
        // With text of 20, b is 9.9: the triangle is 19.8 high and reaches from 4.5 left of ax to
        // 7.4 right of it.
        const float b = 0.9f * a;
        const Vec2 triangle[] = {{ax - 0.45f * b, cy - b}, {ax + 0.75f * b, cy}, {ax - 0.45f * b, cy + b}};
        painter.convex_polygon(triangle, colour);
    }
    return response;
}

}  // namespace zvk_style::ornate
