#include "gui/layout.hpp"

#include <imgui.h>

#include "gui/context.hpp"

namespace gui {
namespace {

void row(Context& context, bool wrapping, const std::function<void()>& items) {
    context.rows().push_back({wrapping, true});
    ImGui::BeginGroup();
    if (items) items();
    ImGui::EndGroup();
    context.rows().pop_back();
}

}  // namespace

void horizontal(Context& context, const std::function<void()>& items) { row(context, false, items); }
void horizontal_wrapped(Context& context, const std::function<void()>& items) { row(context, true, items); }

void before_item(Context& context, float width) {
    if (context.rows().empty()) return;
    Context::Row& r = context.rows().back();
    if (r.first) {
        r.first = false;
        return;
    }
    if (r.wrapping) {
        const float next = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        // ImGui starts a new line by itself.
        if (next + width > right) return;
    }
    ImGui::SameLine();
}

}  // namespace gui
