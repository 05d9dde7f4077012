#pragma once
// The kit's widgets over ImGui: each takes its place in the current row,
// answers a `Response` and, with a recorder attached, logs itself.

#include <optional>
#include <string>
#include <string_view>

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
void label(Context& context, std::string_view text);

}  // namespace gui
