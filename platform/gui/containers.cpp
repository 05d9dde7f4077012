/*
 * Draws long lists by submitting only the rows in view, and keeps modals open on ImGui's popup
 * stack. Row and modal contents both run through with_own_rows. Each modal call notes its popup id
 * in the context; close_unshown_modals compares those ids with the open popups, closes what was
 * not called and empties the list. It therefore has to run once a frame, after the app's own
 * calls.
 */
#include "gui/containers.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"

namespace gui {

VisibleRows scroll_rows(Context& context, const ScrollArea& area, std::size_t rows, float row_height,
                        const std::function<void(std::size_t)>& row) {
    // Starts as an inverted range that the first step overwrites: with 10000 rows, steps [40, 45)
    // and [45, 52) take it from {10000, 0} to {40, 45} and then {40, 52}.
    VisibleRows shown{rows, 0};
    // The result is not looked at, because ImGui wants the EndChild below in either case.
    ImGui::BeginChild(area.id.c_str(), ImVec2(0, std::max(area.height, 0.0f)), false);
    ImGuiListClipper clipper;
    // ImGui counts rows in an int.
    const int count = static_cast<int>(std::min<std::size_t>(rows, 1u << 30));
    // With -1 the clipper measures the height from the first row it is given.
    clipper.Begin(count, row_height > 0 ? row_height : -1.0f);
    while (clipper.Step()) {
        if (clipper.DisplayEnd > clipper.DisplayStart) {
            shown.first = std::min(shown.first, static_cast<std::size_t>(clipper.DisplayStart));
            shown.end = std::max(shown.end, static_cast<std::size_t>(clipper.DisplayEnd));
        }
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            // Taken before the row draws. At 18 points, a row that starts at 36 puts the next one
            // at 54 even if it drew nothing, which keeps the rows where the clipper reckons them
            // to be.
            const float top = ImGui::GetCursorPosY();
            if (row) with_own_rows(context, [&] { row(static_cast<std::size_t>(i)); });
            // Every row takes its height, whatever it drew.
            if (row_height > 0) ImGui::SetCursorPosY(top + row_height);
        }
    }
    ImGui::EndChild();
    // No row was shown, so `first` still holds `rows`; the empty range is given as [0, 0).
    if (shown.end == 0) shown.first = 0;
    return shown;
}

ModalResponse modal(Context& context, const std::string& id, const std::function<void()>& content) {
    ModalResponse out;
    const ImGuiID popup = ImGui::GetID(id.c_str());
    // Noted before BeginPopupModal can return false, so that a modal which is called but not drawn
    // this frame is not closed as forgotten.
    context.shown_modals().push_back(popup);
    // If ImGui has closed the popup on its own, this opens it again, which is how the modal lasts
    // as long as its caller keeps calling.
    if (!ImGui::IsPopupOpen(id.c_str())) ImGui::OpenPopup(id.c_str());
    const ImVec2 centre(ImGui::GetIO().DisplaySize.x / 2, ImGui::GetIO().DisplaySize.y / 2);
    ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(id.c_str(), nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                    ImGuiWindowFlags_NoTitleBar)) {
        // ImGui wants EndPopup only after a successful begin, so this leaves at once, with an
        // empty rectangle and both flags false.
        return out;
    }
    with_own_rows(context, content);
    const ImVec2 a = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    out.rect = {{a.x, a.y}, {a.x + size.x, a.y + size.y}};
    // With one modal over another only the focused one answers, so a single Escape is not reported
    // by both.
    const bool on_top = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    out.escape = on_top && context.input().key_pressed(Key::Escape);
    const ImGuiIO& io = ImGui::GetIO();
    // MouseClicked holds only in the frame in which the button goes down, so a held button is
    // reported once.
    out.backdrop_clicked = on_top && io.MouseClicked[0] && !out.rect.contains({io.MousePos.x, io.MousePos.y});
    ImGui::EndPopup();
    return out;
}

void close_unshown_modals(Context& context) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    auto& shown = context.shown_modals();
    for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
        const ImGuiID id = g.OpenPopupStack[i].PopupId;
        const ImGuiWindow* window = g.OpenPopupStack[i].Window;
        const bool is_modal = window && (window->Flags & ImGuiWindowFlags_Modal);
        // Ordinary popups, such as menus and combo lists, never enter the list of shown modals, so
        // they are left alone here.
        if (is_modal && std::find(shown.begin(), shown.end(), id) == shown.end()) {
            // Closing level i also closes the popups opened above it, so there is nothing left to
            // walk through afterwards.
            ImGui::ClosePopupToLevel(i, true);
            break;
        }
    }
    shown.clear();
}

}  // namespace gui
