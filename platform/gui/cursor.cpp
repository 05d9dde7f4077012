/*
 * Translates between the app's cursor values and ImGui's, one function for each direction. Neither
 * keeps state of its own: the cursor lives in ImGui, so reading it back also shows one that an
 * ImGui widget chose.
 */
#include "gui/cursor.hpp"

#include <imgui.h>

#include "gui/context.hpp"

namespace gui {

void set_cursor(Context&, Cursor cursor) {
    switch (cursor) {
        case Cursor::Default: ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow); break;
        case Cursor::PointingHand: ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); break;
        case Cursor::ResizeHorizontal: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW); break;
        case Cursor::ResizeVertical: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS); break;
        case Cursor::ResizeNwSe: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE); break;
        case Cursor::ResizeNeSw: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNESW); break;
        // No single ImGui shape stands for this value, so the cursor already set stays as it is.
        case Cursor::Other: break;
    }
}

Cursor current_cursor(const Context&) {
    switch (ImGui::GetMouseCursor()) {
        case ImGuiMouseCursor_Arrow: return Cursor::Default;
        case ImGuiMouseCursor_Hand: return Cursor::PointingHand;
        case ImGuiMouseCursor_ResizeEW: return Cursor::ResizeHorizontal;
        case ImGuiMouseCursor_ResizeNS: return Cursor::ResizeVertical;
        case ImGuiMouseCursor_ResizeNWSE: return Cursor::ResizeNwSe;
        case ImGuiMouseCursor_ResizeNESW: return Cursor::ResizeNeSw;
        // A text beam, for one, ends here; passing the result back to `set_cursor` changes
        // nothing.
        default: return Cursor::Other;
    }
}

}  // namespace gui
