// The top bar: the window's drag area, the logo plate, the notch with the
// three window buttons and, once the game is set up, the page tabs.
#include <cfloat>

#include <fmt/format.h>
#include <imgui.h>

#include "gui/response.hpp"
#include "zvk_launcher/app/chrome.hpp"
#include "zvk_launcher/app/launcher.hpp"
#include "zvk_style/ornate/colour.hpp"
#include "zvk_style/ornate/icon.hpp"
#include "zvk_style/ornate/painters.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_launcher::app {
namespace {

using gui::Rect;
using gui::Rgba;
using gui::Vec2;

constexpr Rgba gold{212, 166, 74, 255};
constexpr Rgba pale_gold{246, 227, 176, 255};

struct WindowButton {
    const char* id;
    const char* label;
    Rgba hover_fill;
};

// Listed from right to left as they stand on the screen, because the bar places them from its
// right edge inwards.
constexpr WindowButton window_buttons[] = {
    {"close", "Close", {154, 44, 34, 255}},
    {"max", "Maximise", {40, 58, 94, 255}},
    {"min", "Minimise", {40, 58, 94, 255}},
};

// Notes a hand-drawn button for the recorder, when the context has one, so that it appears among
// the recorded items with its place and text. `selected` stays empty for buttons that have no such
// state, such as the window buttons.
void log_item(gui::Context& context, std::string id, std::string text, Rect rect, std::optional<bool> selected = {}) {
    if (gui::Recorder* recorder = context.recorder()) {
        recorder->items.push_back({gui::ItemKind::Button, std::move(id), std::move(text), rect, true, selected});
    }
}

// Draws a window button's sign around the centre `c`, reaching 7 points to either side. The last
// branch serves every other id with a dash, so a new entry in `window_buttons` needs a branch here
// and in the click handling, which ends in minimising in the same way.
void glyph(gui::Painter& painter, std::string_view id, Vec2 c, Rgba colour) {
    const gui::Stroke line{1.4f, colour};
    if (id == "close") {
        painter.segment({c.x - 7, c.y - 7}, {c.x + 7, c.y + 7}, line);
        painter.segment({c.x - 7, c.y + 7}, {c.x + 7, c.y - 7}, line);
    } else if (id == "max") {
        painter.rect_stroke({{c.x - 7, c.y - 6}, {c.x + 7, c.y + 6}}, 1, line);
    } else {
        painter.segment({c.x - 7, c.y}, {c.x + 7, c.y}, line);
    }
}

}  // namespace

void Launcher::top_bar(gui::Context& context, Rect rect) {
    namespace ornate = zvk_style::ornate;
    const float L = rect.min.x, T = rect.min.y, R = rect.max.x, B = rect.max.y;
    gui::Painter painter(ImGui::GetWindowDrawList(), rect, context.recorder());

    // With a backdrop picture the bar is only a translucent shade over it; without one it needs
    // opaque colours of its own.
    if (art.get("backdrop")) {
        ornate::fill_gradient(painter, context, rect, {0, 0, 0, 90}, {0, 0, 0, 25}, true, 0);
    } else {
        ornate::fill_gradient(painter, context, rect, {42, 32, 23, 255}, {31, 24, 18, 255}, true, 0);
    }
    painter.segment({L, B - 1}, {R, B - 1}, {2, {140, 106, 42, 255}});
    painter.segment({L, B - 5}, {R, B - 5}, {1, {148, 116, 52, 179}});

    // A plate of 80 by 64 points, with the logo centred on it as a square of 54. Without a logo
    // the plate stays empty.
    const Rect plate{{L + 12, T + 9}, {L + 92, T + 73}};
    ornate::fill_gradient(painter, context, plate, {14, 10, 7, 255}, {31, 24, 18, 255}, true, 3);
    ornate::outline(painter, plate, art, 3, 26);
    if (logo) {
        const Vec2 c{(plate.min.x + plate.max.x) / 2, (plate.min.y + plate.max.y) / 2};
        painter.image(logo->id(), {{c.x - 27, c.y - 27}, {c.x + 27, c.y + 27}}, {{0, 0}, {1, 1}}, {255, 255, 255, 255});
    }
    chrome::cutout(painter, rect);

    // Interactive areas added first take the pointer before the drag area.
    float right = R - 10;
    for (const WindowButton& b : window_buttons) {
        // Each box is 46 by 32 points and the next one starts 48 further left, which leaves gaps
        // of 2. Counted from R, the three cover 56 to 10, 104 to 58 and 152 to 106.
        const Rect box{{right - 46, T + 12}, {right, T + 44}};
        right -= 48;
        const gui::Response r = gui::interact(context, b.id, box);
        log_item(context, b.id, b.label, box);
        // The fill goes down before the sign, which would otherwise be covered.
        if (r.hovered) painter.rect_filled(box, 4, b.hover_fill);
        glyph(painter, b.id, {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2}, r.hovered ? pale_gold : gold);
        if (!r.clicked) continue;
        const std::string_view id = b.id;
        if (id == "close") {
            context.close();
        } else if (id == "max") {
            context.send({gui::ViewportCommand::Kind::ToggleMaximized});
        } else {
            context.send({gui::ViewportCommand::Kind::Minimize});
        }
    }

    if (ready()) {
        // The leftmost window button starts at R - 152, so the tabs stop 10 points short of it.
        const float limit = R - 162;
        const float cy = B - 22;
        ImFont* font = context.font(zvk_style::heading_family(), 19);
        // ImGui's current font stands in when the heading font is not there, since the measuring
        // below needs one.
        if (!font) font = ImGui::GetFont();
        const auto selected_art = art.get("tab_selected");
        float left = L + 118;
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            const Tab& tab = tabs[i];
            const ImVec2 text = font->CalcTextSizeA(19, FLT_MAX, 0.0f, tab.label.data(), tab.label.data() + tab.label.size());
            // The 80 points are 58 before the text, which hold the icon, and 22 after it. A label
            // 40 wide makes a tab of 120: icon from 22 to 48, text from 58 to 98.
            const float tab_right = left + text.x + 80;
            // The first tab that does not fit ends the row, so in a narrow window the later tabs
            // are neither drawn nor clickable.
            if (tab_right > limit) break;
            const Rect box{{left, B - 44}, {tab_right, B}};
            const bool selected = page == tab.page;
            // The index makes the id, so reordering `tabs` changes which id a page's tab has, here
            // and in the recorded items.
            const gui::Response r = gui::interact(context, fmt::format("tab {}", i), box);
            log_item(context, fmt::format("tab {}", i), std::string(tab.label), box, selected);
            // The picture is 54 points high against the tab's 44 and hangs over it by 4.75 above
            // and 5.25 below. Only the drawing grows; the clickable box stays as it is.
            const Rect stretch{{left, B - 48.75f}, {tab_right, B + 5.25f}};
            if (selected) {
                if (selected_art) {
                    ornate::sliced(painter, *selected_art, stretch, {255, 255, 255, 255}, 12, 34);
                } else {
                    ornate::glow(painter, box, gold, 4, 10);
                    ornate::fill_gradient(painter, context, box, {58, 44, 28, 255}, {34, 26, 18, 255}, true, 4);
                    ornate::outline(painter, box, art, 4, 20);
                    const float mx = (box.min.x + box.max.x) / 2;
                    ornate::diamond(painter, pale_gold, mx, box.min.y, 4.5f);
                    ornate::diamond(painter, pale_gold, mx, box.max.y, 4.5f);
                }
            } else if (r.hovered) {
                if (selected_art) {
                    // The same picture as for the selected tab, with all four channels at 89 of
                    // 255, so a hovered tab shows it at about a third of its strength.
                    ornate::sliced(painter, *selected_art, stretch, {89, 89, 89, 89}, 12, 34);
                } else {
                    painter.rect_filled(box, 4, {17, 13, 6, 20});
                }
            }
            // Only the icon changes colour with the state; the label below is pale gold in each
            // case.
            const Rgba tint = selected || r.hovered ? pale_gold : gold;
            ornate::icon(painter, art, tab.icon, {{left + 22, cy - 13}, {left + 48, cy + 13}}, tint);
            painter.text({left + 58, cy - text.y / 2}, gui::Align::Min, gui::Align::Min, tab.label, font, 19, pale_gold);
            if (r.clicked) go_to(tab.page, true);
            // A divider follows each tab but the last of the list, in the middle of the 8 points
            // between two tabs.
            if (i + 1 < tabs.size()) {
                painter.segment({tab_right + 4, B - 32}, {tab_right + 4, B - 12}, {1, {84, 64, 25, 153}});
            }
            left = tab_right + 8;
        }
    }

    const gui::Response drag = gui::interact(context, "drag bar", rect);
    if (drag.drag_started) context.send({gui::ViewportCommand::Kind::StartMove});
    // The mouse call tells of a double click anywhere, so the hover test limits it to the bar. The
    // result is the same as that of the middle window button.
    if (drag.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        context.send({gui::ViewportCommand::Kind::ToggleMaximized});
    }
}

}  // namespace zvk_launcher::app
