#pragma once
// A context's look as plain data: text styles, spacing, colours and the
// widget states, in the kit's premultiplied colours. `Theme{}` is the kit's
// own dark look (ImGui's dark colours, its spacing and its 13-point face);
// a program's theme starts from it and changes what it wants, and
// `apply_theme` carries it into ImGui's style.

#include <optional>
#include <string>

#include "gui/painter.hpp"
#include "gui/widget_log.hpp"

struct ImGuiStyle;

namespace gui {

// A family of the context's fonts ("" is the proportional one) at a size.
struct TextStyle {
    std::string family{};
    float size = 13;

    bool operator==(const TextStyle&) const = default;
};

struct TextStyles {
    TextStyle body{"", 13};
    TextStyle button{"", 13};
    TextStyle heading{"", 20};
    TextStyle small{"", 11};
    TextStyle monospace{"monospace", 13};
};

struct Spacing {
    Vec2 item_spacing{8, 4};
    Vec2 button_padding{4, 3};
    float slider_width = 0;      // 0: ImGui's item width
    float icon_width = 0;        // check-box and radio square; 0: the frame's height
    float icon_width_inner = 0;  // the mark inside it; 0: ImGui's own
};

// One state of the interactive widgets.
struct WidgetVisuals {
    Rgba bg_fill{};
    Rgba weak_bg_fill{};  // buttons' fill
    Stroke bg_stroke{};   // the outline
    Stroke fg_stroke{};   // text and marks
    float rounding = 2;
    float expansion = 0;  // how far the state grows its widget
};

struct WidgetStates {
    WidgetVisuals noninteractive{};
    WidgetVisuals inactive{};
    WidgetVisuals hovered{};
    WidgetVisuals active{};  // pressed
    WidgetVisuals open{};    // an open menu or combo box
};

struct Visuals {
    std::optional<Rgba> override_text_colour{};
    Rgba window_fill{};
    Rgba panel_fill{};
    Stroke window_stroke{};
    Rgba selection_bg{};
    Stroke selection_stroke{};
    Rgba hyperlink{};
    Rgba faint_bg{};    // stripes
    Rgba extreme_bg{};  // text fields
    Rgba code_bg{};
    Rgba warn{};
    Rgba error{};
    float window_rounding = 6;
    float menu_rounding = 6;
    WidgetStates widgets{};
};

// The kit's dark visuals.
Visuals dark_visuals();

struct Theme {
    TextStyles text{};
    Spacing spacing{};
    Visuals visuals = dark_visuals();
};

// The widget state of an item: disabled, pressed, hovered or at rest.
const WidgetVisuals& state_visuals(const Theme& theme, bool enabled, bool hovered, bool pressed);

// ImGui's colours, spacing, rounding and borders from the theme.
void apply_theme(const Theme& theme, ImGuiStyle& style);

}  // namespace gui
