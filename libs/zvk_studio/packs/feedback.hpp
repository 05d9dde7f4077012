#pragma once
// The workbench's feedback colours and the few widgets the kit lacks: hover
// texts on any widget, a scroll area of free content, a hint over an empty
// multi-line field.

#include <functional>
#include <string>
#include <string_view>

#include "gui/response.hpp"
#include "gui/widgets.hpp"
#include "gui/widget_log.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::packs {

inline constexpr gui::Rgba problem_red{227, 108, 92, 255};
inline constexpr gui::Rgba all_clear_green{134, 201, 127, 255};
inline constexpr gui::Rgba note_amber{232, 187, 92, 255};

// Shows `text` while the pointer rests on the widget of `response`.
void hover_text(gui::Context& context, const gui::Response& response, const std::string& text);

// The width left in the current region, in points.
float available_width(gui::Context& context);

// An empty item `points` wide, so that a window that fits its content is
// at least that wide.
void reserve_width(gui::Context& context, float points);

// A collapsing section under `title`, its open state kept under `id`; its
// header is logged as a toggle, so that a widget log shows it.
void section(gui::Context& context, const std::string& title, const std::string& id, bool open_at_first,
             const std::function<void()>& body);

// A label whose text wraps at the region's right edge.
void wrapped_label(gui::Context& context, std::string_view text, const gui::LabelOptions& options = {});

// A check box whose text wraps beside it, for texts longer than a panel
// is wide; its id is "##" and the text. The box answers.
gui::Response wrapped_check_box(gui::Context& context, bool& value, const std::string& text);

// The width of the next widget that takes its width from the region.
void next_width(gui::Context& context, float points);

// A vertical scroll area that takes the rest of the region.
void scroll_area(gui::Context& context, const std::string& id, const std::function<void()>& body);

// One item of the current row holding `body` laid out top to bottom.
void vertical_group(gui::Context& context, const std::function<void()>& body);

// Two columns of equal width side by side, `left` then `right`.
void two_columns(gui::Context& context, const std::string& id, const std::function<void()>& left,
                 const std::function<void()>& right);

// A weak `hint` drawn inside the field of `response` while `text` is empty.
void empty_hint(gui::Context& context, const gui::Response& response, std::string_view text, const std::string& hint);

}  // namespace zvk_studio::packs
