/*
 * Draws the themed buttons and the card, and supplies the drop-down arrow. The button helpers fill
 * in a `Button`, which `add` measures, places, tests for the pointer and paints; icons come from
 * the art table and are dropped when it lacks them. The card runs its content first and paints the
 * body afterwards into a lower draw channel, since its size is known only then. Painting goes
 * through a gui::Painter that is given the context's recorder.
 */
#include "zvk_style/widgets.hpp"

#include <algorithm>
#include <cfloat>

#include <fmt/format.h>
#include <imgui.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"
#include "gui/painter.hpp"
#include "zvk_style/ornate/inside.hpp"
#include "zvk_style/ornate/painters.hpp"
#include "zvk_style/palette.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_style {
namespace {

gui::Rect window_clip() {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 a = list->GetClipRectMin(), b = list->GetClipRectMax();
    return {{a.x, a.y}, {b.x, b.y}};
}

gui::Rect last_rect() {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    return {{a.x, a.y}, {b.x, b.y}};
}

// A tile's body: the frame kind and the widths of its inner margins.
constexpr ornate::FrameKind simple{true};
constexpr float tile_rounding = 6;
constexpr float tile_frame_width = 30;

}  // namespace

// Reserves the space with a Dummy and lays the pointer test over the same rectangle, so the look
// comes from the theme's state visuals and not from an ImGui button. The item is recorded even
// when the button is out of view and not painted.
gui::Response add(gui::Context& context, const Button& button, const gui::ButtonOptions& options) {
    const gui::Theme& theme = context.theme();
    const std::string shown = button.label.substr(0, button.label.find("##"));
    const gui::TextStyle style = button.text.value_or(theme.text.button);
    ImFont* font = context.font(style.family, style.size);
    if (!font) font = ImGui::GetFont();
    // An icon-only button has no shown text and must take neither width nor height for it.
    const ImVec2 text = shown.empty() ? ImVec2(0, 0)
                                      : font->CalcTextSizeA(style.size, FLT_MAX, 0.0f, shown.data(),
                                                            shown.data() + shown.size());
    const gui::Vec2 image = button.image ? button.image->size : gui::Vec2{};
    const float gap = button.image && !shown.empty() ? ImGui::GetStyle().ItemInnerSpacing.x : 0.0f;
    const gui::Vec2 padding = theme.spacing.button_padding;
    gui::Vec2 size{image.x + gap + text.x + 2 * padding.x, std::max(image.y, text.y) + 2 * padding.y};
    // The asked size is a minimum: a 60 wide button with 100 asked becomes 100, with 40 asked
    // stays 60.
    if (options.size) size = {std::max(size.x, options.size->x), std::max(size.y, options.size->y)};

    gui::before_item(context, size.x);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size.x, size.y));
    const gui::Rect rect{{at.x, at.y}, {at.x + size.x, at.y + size.y}};
    gui::Response r = gui::interact(context, button.label, rect, options.enabled);
    const bool pressed = options.enabled && r.interact_pointer.has_value();
    const gui::WidgetVisuals& state = gui::state_visuals(theme, options.enabled, r.hovered, pressed);

    if (ImGui::IsRectVisible(at, ImVec2(rect.max.x, rect.max.y))) {
        gui::Painter painter(ImGui::GetWindowDrawList(), window_clip(), context.recorder());
        const float rounding = button.rounding.value_or(state.rounding);
        if (button.frame) {
            painter.rect_filled(rect, rounding, button.fill.value_or(state.weak_bg_fill));
            painter.rect_stroke(rect, rounding, state.bg_stroke);
        }
        const float content = image.x + gap + text.x;
        // Extra width from a minimum size is shared out: with 60 of content in a 120 wide button,
        // x starts 30 in.
        float x = rect.min.x + std::max((size.x - content) / 2, padding.x);
        const float cy = (rect.min.y + rect.max.y) / 2;
        if (button.image) {
            painter.image(button.image->texture, {{x, cy - image.y / 2}, {x + image.x, cy + image.y / 2}},
                          {{0, 0}, {1, 1}}, button.image->tint);
            x += image.x + gap;
        }
        // The button's own colour wins, then the theme's override, then the state's.
        const gui::Rgba colour =
            button.text_colour.value_or(theme.visuals.override_text_colour.value_or(state.fg_stroke.colour));
        if (!shown.empty()) painter.text({x, cy}, gui::Align::Min, gui::Align::Center, shown, font, style.size, colour);
    }

    if (gui::Recorder* recorder = context.recorder()) {
        recorder->items.push_back({gui::ItemKind::Button, button.label,
                                   button.accessible.empty() ? shown : button.accessible, rect, options.enabled,
                                   std::nullopt, std::nullopt, options.hover_text,
                                   button.text_colour.value_or(theme.visuals.override_text_colour.value_or(
                                       state.fg_stroke.colour))});
    }
    if (!options.hover_text.empty() && r.hovered) {
        ImGui::SetTooltip("%s", options.hover_text.c_str());
        if (gui::Recorder* recorder = context.recorder()) {
            recorder->items.push_back({gui::ItemKind::Tooltip, {}, options.hover_text, rect});
        }
    }
    return r;
}

// Fill, text colour and rounding are fixed here, so hover and press change just the outline in
// `add`.
Button primary(std::string_view label, float size) {
    Button b;
    b.label = std::string(label);
    b.text = gui::TextStyle{heading_family(), size};
    b.text_colour = ink;
    b.fill = gold;
    b.frame = true;
    b.rounding = 6;
    return b;
}

Button primary_with(const ornate::Art& art, std::string_view icon, std::string_view label, float size) {
    Button b = primary(label, size);
    if (const auto texture = art.get(icon)) b.image = Button::Image{texture->id(), {size, size}, ink};
    return b;
}

Button button_with(const ornate::Art& art, std::string_view icon, std::string_view label) {
    Button b;
    b.label = std::string(label);
    if (const auto texture = art.get(icon)) b.image = Button::Image{texture->id(), {16, 16}, cream};
    return b;
}

gui::Response icon_button(gui::Context& context, const ornate::Art& art, std::string_view icon,
                          std::string_view label, std::string_view hover_text, bool enabled) {
    const gui::ButtonOptions options{enabled, std::nullopt, std::string(hover_text)};
    Button b;
    if (const auto texture = art.get(icon)) {
        // The "##" hides the label but keeps it in the id, and `accessible` carries the name that
        // is no longer shown.
        b.label = fmt::format("##{}", label);
        b.accessible = std::string(label);
        b.image = Button::Image{texture->id(), {18, 18}, cream};
    } else {
        b.label = std::string(label);
    }
    return add(context, b, options);
}

gui::ComboArrow dropdown(const ornate::Art& art) {
    auto down = art.get("icon_down");
    auto up = art.get("icon_up");
    if (!down || !up) return nullptr;
    // Captures copies of both textures, so the callable keeps no reference to the local results of
    // `get`.
    return [down = *down, up = *up](gui::Painter& painter, gui::Rect arrow, bool open) {
        const float side = 0.6f * std::min(arrow.width(), arrow.height());
        const gui::Vec2 c{(arrow.min.x + arrow.max.x) / 2, (arrow.min.y + arrow.max.y) / 2};
        painter.image((open ? up : down).id(), {{c.x - side / 2, c.y - side / 2}, {c.x + side / 2, c.y + side / 2}},
                      {{0, 0}, {1, 1}}, cream);
    };
}

// Content, then body, then frame are issued in that order, but the merge puts the lower channel
// first, so they show as body, content, frame. The returned response covers the whole card,
// margins included.
gui::Response tile_with(gui::Context& context, const ornate::Art& art, const std::function<void()>& content) {
    const bool framed = ornate::has_frame(art, simple);
    const gui::Vec2 margin = framed ? gui::Vec2{26, 20} : gui::Vec2{18, 14};

    // The width is passed as 0 because the content has not been laid out yet.
    gui::before_item(context, 0);
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The body goes into the lower channel, reserved before the content.
    ImDrawListSplitter slot;
    // A splitter of its own, not the draw list's built-in channels, lets one tile hold another.
    slot.Split(list, 2);
    slot.SetCurrentChannel(list, 1);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(start.x + margin.x, start.y + margin.y));
    // The group makes everything in `content` one item, whose rectangle is read right after
    // EndGroup.
    ImGui::BeginGroup();
    if (content) content();
    ImGui::EndGroup();
    const gui::Rect inner = last_rect();
    // With no frame art, start (100, 50) and 200 x 40 of content, inner ends at (318, 104) and
    // outer at (336, 118).
    const gui::Rect outer{{start.x, start.y}, {inner.max.x + margin.x, inner.max.y + margin.y}};
    // Back to the corner so that the Dummy takes up the whole card; otherwise the layout would go
    // on from the content and miss the margins.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(outer.width(), outer.height()));
    // The corner's position makes the id, so tiles in different places need no name from the
    // caller.
    const gui::Response response =
        gui::interact(context, fmt::format("##tile {} {}", outer.min.x, outer.min.y), outer);

    const gui::Rect clip = window_clip();
    slot.SetCurrentChannel(list, 0);
    {
        gui::Painter painter(list, clip, context.recorder());
        if (framed) {
            const auto inside = ornate::Inside::frame(outer, art, simple, tile_frame_width);
            painter.convex_polygon(inside.points, tile_brown);
        } else {
            painter.rect_filled(outer, tile_rounding, tile_brown);
            painter.rect_stroke(outer, tile_rounding, {1.0f, dark_gold});
        }
    }
    slot.SetCurrentChannel(list, 1);
    // Issued after the content in the same channel, so the frame lies over content that reaches
    // the edge.
    if (framed) {
        gui::Painter painter(list, clip, context.recorder());
        ornate::outline_with(painter, outer, art, simple, tile_rounding, tile_frame_width);
    }
    slot.Merge(list);
    return response;
}

}  // namespace zvk_style
