#pragma once
// The kit's widgets over ImGui: each takes its place in the current row,
// answers a `Response` and, with a recorder attached, logs itself.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/painter.hpp"
#include "gui/renderer.hpp"

#include "gui/response.hpp"
#include "gui/widget_log.hpp"

namespace gui {

class Context;

struct ButtonOptions {
    bool enabled = true;
    std::optional<Vec2> size{};  // points; none: fitted to the text
    std::string hover_text{};    // shown on hover, also when disabled
};

// The label is shown up to "##"; the whole text is the id.
Response button(Context& context, std::string_view label, const ButtonOptions& options = {});
Response small_button(Context& context, std::string_view label, const ButtonOptions& options = {});

enum class LabelStyle : std::uint8_t { Plain, Weak, Strong, Small, Monospace };

struct LabelOptions {
    LabelStyle style = LabelStyle::Plain;
    std::optional<Rgba> colour{};   // straight RGBA
    std::string family{};           // a font family of the context's fonts
    float size = 0;                 // points; 0: the family's own 13
};

void label(Context& context, std::string_view text, const LabelOptions& options = {});
Response selectable_label(Context& context, bool selected, std::string_view text);
// A selectable label that flips `value` when clicked.
Response toggle(Context& context, bool& value, std::string_view text);
Response check_box(Context& context, bool& value, std::string_view text);
Response radio(Context& context, bool selected, std::string_view text);

struct TextFieldOptions {
    float width = 0;  // points; 0: ImGui's default
    std::string hint{};
    bool request_focus = false;
};

// `changed` when the text changed this frame.
Response text_field(Context& context, std::string_view id, std::string& text, const TextFieldOptions& options = {});
Response text_area(Context& context, std::string_view id, std::string& text, int rows, float width = 0);

// A combo box: `items` draws the open list (selectable labels).
Response combo(Context& context, std::string_view id, float width, std::string_view closed_text,
               const std::function<void()>& items);

// Paints a combo box's arrow into the square at its right end, given
// whether the list is open; it replaces ImGui's own arrow.
using ComboArrow = std::function<void(Painter& painter, Rect arrow, bool open)>;
// The same combo box with its arrow painted by `arrow` (none: ImGui's).
Response combo(Context& context, std::string_view id, float width, std::string_view closed_text,
               const std::function<void()>& items, const ComboArrow& arrow);

// Colours are straight RGBA, 0 to 1.
Response colour_button(Context& context, std::string_view id, std::array<float, 4> colour, Vec2 size = {0, 0});
Response colour_rgb(Context& context, std::string_view id, std::array<float, 3>& colour, bool enabled = true);
Response colour_rgba(Context& context, std::string_view id, std::array<float, 4>& colour, bool enabled = true);

// A turning arc of `size` points; it asks for the frames it needs.
void spinner(Context& context, float size = 16);
Response image(Context& context, TextureId texture, Vec2 size, Rect uv = {{0, 0}, {1, 1}},
               Rgba tint = {255, 255, 255, 255});
void separator(Context& context);
void space(Context& context, float points);

}  // namespace gui
