/*
 * Draws the kit's widgets through ImGui and logs each as an Item when the context has a recorder.
 * The usual path is to tell before_item the width, let ImGui draw, read the rectangle and hover
 * state back, then log and return a Response. ImGui answers such questions for the item submitted
 * last, so nothing may be submitted between a widget and those reads. Values the caller owns come
 * in by reference and change only through the user's input. All of it needs a running ImGui frame
 * with a current window.
 */
#include "gui/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"

namespace gui {
namespace {

// The rectangle, in screen points, of the item ImGui drew last; the next item replaces it.
Rect last_rect() {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    return {{a.x, a.y}, {b.x, b.y}};
}

// Cuts a label where ImGui stops showing it: "Fit##rule" gives "Fit" and "##rule" an empty text.
// Without "##" find returns npos and the whole label stays. Callers pass ImGui the uncut label,
// because the hidden part counts for the id.
std::string shown_text(std::string_view label) {
    const std::size_t cut = label.find("##");
    return std::string(label.substr(0, cut));
}

// Does nothing without a recorder, so widgets call it unconditionally.
void log(Context& context, Item item) {
    if (context.recorder()) context.recorder()->items.push_back(std::move(item));
}

// The hover text of the last item, disabled or not.
void hover_text(Context& context, const std::string& text) {
    // Without the flag ImGui reports a disabled item as not hovered, and its hover text would not
    // show.
    if (text.empty() || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    // The text goes in as an argument, so a percent sign in it is not taken for a format.
    ImGui::SetTooltip("%s", text.c_str());
    log(context, {ItemKind::Tooltip, {}, text, last_rect()});
}

}  // namespace

Response button(Context& context, std::string_view label_text, const ButtonOptions& options) {
    const std::string id(label_text);
    const std::string text = shown_text(label_text);
    const TextStyle& text_style = context.theme().text.button;
    ImFont* font = context.font(text_style.family, text_style.size);
    // Pushed before the size is worked out, so that the text is measured in the font it is drawn
    // in. A null font leaves the current one, and the pop below must follow the same condition.
    if (font) ImGui::PushFont(font);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Without a given size the width is the text plus padding on both sides: 30 points of text
    // with a padding of 4 make 38. A height of 0 leaves the height to ImGui.
    const ImVec2 size = options.size ? ImVec2(options.size->x, options.size->y)
                                     : ImVec2(ImGui::CalcTextSize(text.c_str()).x + 2 * style.FramePadding.x, 0);
    before_item(context, size.x);
    if (!options.enabled) ImGui::BeginDisabled();
    const bool clicked = ImGui::Button(id.c_str(), size);
    if (!options.enabled) ImGui::EndDisabled();
    if (font) ImGui::PopFont();
    Response r;
    r.rect = last_rect();
    r.enabled = options.enabled;
    r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    r.clicked = clicked && options.enabled;
    // Logged before the tooltip, so the button comes first in the frame's items.
    log(context, {ItemKind::Button, id, text, r.rect, options.enabled, std::nullopt, std::nullopt, options.hover_text});
    hover_text(context, options.hover_text);
    return r;
}

}  // namespace gui

namespace gui {
namespace {

ImVec4 straight(Rgba c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

// Must directly follow the ImGui call it describes. The right click is reported when the button
// goes down, while ImGui's ordinary buttons report the left one on release. Widgets that edit a
// value pass false for clicked and set changed themselves.
Response item_response(bool clicked, bool enabled = true) {
    Response r;
    r.rect = last_rect();
    r.enabled = enabled;
    r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    r.clicked = clicked && enabled;
    r.secondary_clicked = enabled && ImGui::IsItemClicked(ImGuiMouseButton_Right);
    return r;
}

// The visible text with the frame padding on both sides; check_box and radio add the box to it for
// before_item.
float label_width(std::string_view text) {
    const std::string shown = shown_text(text);
    return ImGui::CalcTextSize(shown.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
}

}  // namespace

Response small_button(Context& context, std::string_view label_text, const ButtonOptions& options) {
    const std::string id(label_text);
    before_item(context, ImGui::CalcTextSize(shown_text(label_text).c_str()).x);
    if (!options.enabled) ImGui::BeginDisabled();
    // SmallButton drops the vertical frame padding, so the button fits into a line of text.
    const bool clicked = ImGui::SmallButton(id.c_str());
    if (!options.enabled) ImGui::EndDisabled();
    Response r = item_response(clicked, options.enabled);
    log(context, {ItemKind::Button, id, shown_text(label_text), r.rect, options.enabled, std::nullopt, std::nullopt,
                  options.hover_text});
    hover_text(context, options.hover_text);
    return r;
}

void label(Context& context, std::string_view text_view, const LabelOptions& options) {
    const std::string text(text_view);
    ImFont* font = nullptr;
    // Weak, Strong and plain labels without a family or size keep whatever font is current.
    if (!options.family.empty() || options.size > 0 || options.style == LabelStyle::Small ||
        options.style == LabelStyle::Monospace) {
        const TextStyles& styles = context.theme().text;
        const TextStyle& style = options.style == LabelStyle::Monospace ? styles.monospace
                                 : options.style == LabelStyle::Small   ? styles.small
                                                                        : styles.body;
        // Family and size override the style separately: Small with the family "monospace" and no
        // size gives monospace at the small style's 11 points.
        const std::string family = !options.family.empty() ? options.family : style.family;
        const float size = options.size > 0 ? options.size : style.size;
        font = context.font(family, size);
    }
    if (font) ImGui::PushFont(font);
    before_item(context, ImGui::CalcTextSize(text.c_str()).x);
    std::optional<Rgba> colour = options.colour;
    const ImGuiStyle& style = ImGui::GetStyle();
    // Turns ImGui's floats back into bytes for the log. Adding a half rounds to the nearest: 0.5
    // gives 128, not 127. The channels must lie between 0 and 1.
    const auto bytes = [](ImVec4 c) {
        return Rgba{std::uint8_t(c.x * 255 + 0.5f), std::uint8_t(c.y * 255 + 0.5f), std::uint8_t(c.z * 255 + 0.5f),
                    std::uint8_t(c.w * 255 + 0.5f)};
    };
    // A colour in the options wins over both styles, as these two lines act only when none was
    // given.
    if (!colour && options.style == LabelStyle::Weak) colour = bytes(style.Colors[ImGuiCol_TextDisabled]);
    if (!colour && options.style == LabelStyle::Strong) colour = Rgba{255, 255, 255, 255};
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, straight(*colour));
    // Prints the text as it is: no format characters, and "##" stays visible, which is why the log
    // gets the full text too.
    ImGui::TextUnformatted(text.c_str());
    if (colour) ImGui::PopStyleColor();
    if (font) ImGui::PopFont();
    Item item{ItemKind::Label, {}, text, last_rect()};
    // Read after the pop, so a label without a colour of its own logs the style's text colour.
    item.text_colour = colour ? colour : std::optional<Rgba>(bytes(style.Colors[ImGuiCol_Text]));
    log(context, std::move(item));
}

Response selectable_label(Context& context, bool selected, std::string_view text) {
    const std::string id(text);
    before_item(context, ImGui::CalcTextSize(shown_text(text).c_str()).x);
    // The width is given because ImGui would stretch a Selectable of width 0 across the rest of
    // the line.
    const bool clicked = ImGui::Selectable(id.c_str(), selected, 0, ImVec2(ImGui::CalcTextSize(shown_text(text).c_str()).x, 0));
    Response r = item_response(clicked);
    log(context, {ItemKind::SelectableLabel, id, shown_text(text), r.rect, true, selected});
    return r;
}

Response toggle(Context& context, bool& value, std::string_view text) {
    const std::string id(text);
    before_item(context, ImGui::CalcTextSize(shown_text(text).c_str()).x);
    const bool clicked = ImGui::Selectable(id.c_str(), value, 0, ImVec2(ImGui::CalcTextSize(shown_text(text).c_str()).x, 0));
    // Flipped before logging, so on the frame of the click the log has the new value while the
    // drawn one is still the old.
    if (clicked) value = !value;
    Response r = item_response(clicked);
    log(context, {ItemKind::Toggle, id, shown_text(text), r.rect, true, value});
    return r;
}

Response check_box(Context& context, bool& value, std::string_view text) {
    const std::string id(text);
    before_item(context, ImGui::GetFrameHeight() + label_width(text));
    // ImGui's box is as high as a frame: the padding makes it the theme's.
    const float icon = context.theme().spacing.icon_width;
    // A frame is the font size plus twice the vertical padding: an icon of 19 with a 13-point font
    // gives 3, and 13 + 6 is 19 again. An icon smaller than the font gives 0, so the box does not
    // shrink below the text.
    if (icon > 0) ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x,
                                                                         std::max((icon - ImGui::GetFontSize()) / 2, 0.0f)));
    // ImGui flips the value itself, so unlike in toggle nothing is left to do on a click.
    const bool clicked = ImGui::Checkbox(id.c_str(), &value);
    if (icon > 0) ImGui::PopStyleVar();
    Response r = item_response(clicked);
    log(context, {ItemKind::CheckBox, id, shown_text(text), r.rect, true, value});
    return r;
}

Response radio(Context& context, bool selected, std::string_view text) {
    const std::string id(text);
    before_item(context, ImGui::GetFrameHeight() + label_width(text));
    // Only reports the click; the caller decides what is selected in the next frame.
    const bool clicked = ImGui::RadioButton(id.c_str(), selected);
    Response r = item_response(clicked);
    log(context, {ItemKind::Radio, id, shown_text(text), r.rect, true, selected});
    return r;
}

Response text_field(Context& context, std::string_view id_view, std::string& text, const TextFieldOptions& options) {
    const std::string id(id_view);
    const float width = options.width > 0 ? options.width : ImGui::CalcItemWidth();
    before_item(context, width);
    // Applies to the next item submitted, so it has to stay ahead of the input.
    if (options.request_focus) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(width);
    // The overload for std::string grows the text as the user types. The hint shows only while the
    // field is empty.
    const bool changed = ImGui::InputTextWithHint(id.c_str(), options.hint.c_str(), &text);
    Response r = item_response(false);
    r.changed = changed;
    Item item{ItemKind::TextField, id, text, r.rect};
    item.hover_text = options.hint;
    log(context, std::move(item));
    return r;
}

Response text_area(Context& context, std::string_view id_view, std::string& text, int rows, float width) {
    const std::string id(id_view);
    const float w = width > 0 ? width : ImGui::CalcItemWidth();
    before_item(context, w);
    // Three rows of a 13-point font with a padding of 3 are 3 * 13 + 6 = 45 points high. The clamp
    // keeps a zero or negative row count at one row.
    const float height = ImGui::GetTextLineHeight() * float(std::clamp(rows, 1, 1000)) + 2 * ImGui::GetStyle().FramePadding.y;
    const bool changed = ImGui::InputTextMultiline(id.c_str(), &text, ImVec2(w, height));
    Response r = item_response(false);
    r.changed = changed;
    log(context, {ItemKind::TextArea, id, text, r.rect});
    return r;
}

Response combo(Context& context, std::string_view id_view, float width, std::string_view closed_text,
               const std::function<void()>& items) {
    return combo(context, id_view, width, closed_text, items, nullptr);
}

Response combo(Context& context, std::string_view id_view, float width, std::string_view closed_text,
               const std::function<void()>& items, const ComboArrow& arrow) {
    const std::string id(id_view), shown(closed_text);
    before_item(context, width);
    ImGui::SetNextItemWidth(width);
    // The box's own list and place, before the popup becomes the window.
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Taken before the box is drawn, as drawing moves the cursor on and the arrow is painted
    // afterwards.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float side = ImGui::GetFrameHeight();
    const float box_width = width > 0 ? width : ImGui::CalcItemWidth();
    bool open = false;
    // With an arrow callback ImGui's own arrow is left out, so the two do not overlap. EndCombo
    // may be called only when this returns true.
    if (ImGui::BeginCombo(id.c_str(), shown.c_str(), arrow ? ImGuiComboFlags_NoArrowButton : ImGuiComboFlags_None)) {
        open = true;
        // The open list is a window of its own: the rows the combo sits in
        // do not lay out its items.
        std::vector<Context::Row> outer = std::exchange(context.rows(), {});
        // Runs only while the list is open, and may be empty for a combo without entries.
        if (items) items();
        // Put back before the next widget, which belongs to the outer rows again.
        context.rows() = std::move(outer);
        ImGui::EndCombo();
    }
    if (arrow) {
        // The square at the box's right end: a box at 100, 120 wide and 19 high, has it from 201
        // to 220. In a box narrower than its height the square starts at the left edge instead.
        const Rect square{{at.x + std::max(box_width - side, 0.0f), at.y}, {at.x + box_width, at.y + side}};
        // Paints into the list of the window that holds the box, even while the popup is open, and
        // hands its shapes to the recorder.
        Painter painter(list, {{square.min.x, square.min.y}, {square.max.x, square.max.y}}, context.recorder());
        arrow(painter, square, open);
    }
    Response r = item_response(false);
    log(context, {ItemKind::Combo, id, shown, r.rect, true, open});
    return r;
}

Response colour_button(Context& context, std::string_view id_view, std::array<float, 4> colour, Vec2 size) {
    const std::string id(id_view);
    // With no width given ImGui makes the swatch as wide as a frame is high.
    before_item(context, size.x > 0 ? size.x : ImGui::GetFrameHeight());
    const bool clicked = ImGui::ColorButton(id.c_str(), ImVec4(colour[0], colour[1], colour[2], colour[3]),
                                            ImGuiColorEditFlags_AlphaPreviewHalf, ImVec2(size.x, size.y));
    Response r = item_response(clicked);
    log(context, {ItemKind::ColourButton, id, {}, r.rect});
    return r;
}

namespace {

template <std::size_t N>
Response colour_edit(Context& context, std::string_view id_view, std::array<float, N>& colour, bool enabled) {
    const std::string id(id_view);
    before_item(context, ImGui::CalcItemWidth());
    // ImGui edits a copy, so the caller's colour stays whole unless the result is accepted below.
    std::array<float, N> edited = colour;
    if (!enabled) ImGui::BeginDisabled();
    // Both branches compile for either N, but only the one that fits the array's length runs.
    const bool changed = N == 3 ? ImGui::ColorEdit3(id.c_str(), edited.data()) : ImGui::ColorEdit4(id.c_str(), edited.data());
    if (!enabled) ImGui::EndDisabled();
    // ImGui's own text fields take "nan" too.
    bool finite = true;
    for (float& c : edited) finite = finite && std::isfinite(c);
    // The finite check has to come before the clamp, since std::clamp hands a NaN back unchanged.
    // A rejected edit is not reported as changed either.
    if (changed && finite && enabled) {
        for (float& c : edited) c = std::clamp(c, 0.0f, 1.0f);
        colour = edited;
    }
    Response r = item_response(false, enabled);
    r.changed = changed && finite && enabled;
    log(context, {ItemKind::ColourPicker, id, {}, r.rect, enabled});
    return r;
}

}  // namespace

Response colour_rgb(Context& context, std::string_view id, std::array<float, 3>& colour, bool enabled) {
    return colour_edit(context, id, colour, enabled);
}

Response colour_rgba(Context& context, std::string_view id, std::array<float, 4>& colour, bool enabled) {
    return colour_edit(context, id, colour, enabled);
}

void spinner(Context& context, float size) {
    before_item(context, size);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Drawing into the list does not move the layout on, so the Dummy takes up the space.
    ImGui::Dummy(ImVec2(size, size));
    const Rect rect = last_rect();
    // One turn a second: a time of 12.25 gives 0.25, a quarter turn. The remainder is taken in
    // double, so a long run does not make the motion jerky.
    const float t = static_cast<float>(std::fmod(context.input().time, 1.0));
    const ImVec2 centre(at.x + size / 2, at.y + size / 2);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float start = t * 2 * 3.14159265f;
    // The arc spans 4 of the circle's 6.28 radians, and the gap makes the turning visible. The
    // radius leaves room for the stroke inside the square.
    list->PathArcTo(centre, size / 2 - 2, start, start + 4.0f, 24);
    list->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), ImDrawFlags_None, 2.0f);
    // The shell sleeps while nothing happens, so the spinner asks for the next frame itself.
    context.request_repaint();
    log(context, {ItemKind::Spinner, {}, {}, rect});
}

Response image(Context& context, TextureId texture, Vec2 size, Rect uv, Rgba tint) {
    before_item(context, size.x);
    ImGui::Image(imgui_texture(texture), ImVec2(size.x, size.y), ImVec2(uv.min.x, uv.min.y), ImVec2(uv.max.x, uv.max.y),
                 straight(tint));
    // ImGui's Image reports no press, so clicked stays false; hovering and the secondary click
    // still come through.
    Response r = item_response(false);
    log(context, {ItemKind::Image, {}, {}, r.rect});
    return r;
}

void separator(Context& context) {
    ImGui::Separator();
    log(context, {ItemKind::Separator, {}, {}, last_rect()});
}

// A negative distance counts as 0, and ImGui's own item spacing comes on top of it.
void space(Context&, float points) { ImGui::Dummy(ImVec2(0, std::max(points, 0.0f))); }

}  // namespace gui
