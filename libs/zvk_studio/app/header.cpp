// The header of every mode, the HUD mode's toolbar row and the Help
// window's text.

#include <array>
#include <optional>

#include <imgui.h>

#include <fmt/format.h>

#include "gui/layout.hpp"
#include "gui/numbers.hpp"
#include "gui/painter.hpp"
#include "gui/widgets.hpp"
#include "zvk_studio/app/bars.hpp"
#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/panels/screen_sizes.hpp"
#include "zvk_style/logo.hpp"
#include "zvk_style/tab.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_studio::app {

namespace {

// One switch in the header's row: the mode a click selects, its caption and its hover text.
struct Tab {
    Mode mode;
    const char* text;
    const char* hover;
};

// The tabs are drawn in this order. Their captions are also the names frame_test.cpp clicks them
// by, so a reworded one has to change there too.
constexpr std::array<Tab, 4> tabs{{
    {Mode::Hud, "HUD scenes", "The match's and the challenges' HUD (zvk-hud scenes)"},
    {Mode::Screens, "Front-end screens", "The menus, run by their own scripts: move or hide their objects"},
    {Mode::Looks, "Stadium looks", "Each stadium's remastered lighting and colour grade, over a live match"},
    {Mode::Packs, "Resource packs", "Make or change a pack: its contents, models, shaders; build and play it"},
}};


constexpr gui::Rgba recording{227, 108, 92, 255};

// Only an exact match gets a preset's label: 1920 by 1080 reads "1920 x 1080 (16:9)", while 1000
// by 700 falls through to "1000 x 700". The first match wins.
std::string screen_text(const std::array<std::uint32_t, 2>& screen) {
    for (const auto& p : panels::screen_presets)
        if (p.size == screen)
            return p.label;
    return fmt::format("{} x {}", screen[0], screen[1]);
}

// A whole number field held to 64..8192.
void side_field(gui::Context& context, const char* id, std::uint32_t& side, const char* suffix) {
    // The field edits a double copy, which goes back into side only when an edit is reported.
    // Adding a half before the cast rounds to the nearest whole number: 1079.6 becomes 1080, where
    // the cast alone would give 1079.
    double value = side;
    ImGui::SetNextItemWidth(90);
    if (gui::drag_value(context, id, value, {.speed = 1, .min = 64, .max = 8192, .decimals = 0, .suffix = suffix}))
        side = static_cast<std::uint32_t>(value + 0.5);
}

// Shown as a single label, with blank lines between paragraphs. frame_test.cpp looks for the Keys
// paragraph word for word, so a change to a shortcut means editing both.
constexpr const char* help_text =
    "The canvas: click an element to select it, drag it to move it, drag its handles to size it, and drag the "
    "anchor flower to move a point anchor while the element stays where it is. Shift keeps a move to one axis, "
    "Alt skips the snap. Scroll to zoom; drag with the middle button (or with Space held) to pan; F fits the "
    "screen.\n\n"
    "Anchors: where an axis's two anchors meet, the element sits at its position from that anchor, placed by its "
    "alignment, at its own size; where they are apart, it stretches with its parent, and its position and size "
    "are its insets from them. The anchor presets keep the element where it is; Shift-click one to also set the "
    "alignment and put the element at the anchor.\n\n"
    "Values are what the game provides: slide them, or sweep them with the play buttons, to see what they move. A "
    "driver adds its keys (value, amount) to a property, linear between keys. Record keys sets a driver's keys by "
    "dragging the element at a value. Position moves by units whatever the anchors, Anchor by a share of the "
    "parent's size: to ride a bar's tip, put the rider into a group with the bar and drive its Anchor X from 0 to "
    "1.\n\n"
    "A scale of -1 across mirrors an element and its children (numbers still read left to right); the Edit menu's "
    "mirrored copy makes one, swapping left and right in the values it names.\n\n"
    "Keys: Ctrl+S save, Ctrl+Z / Ctrl+Y undo and redo, Ctrl+D duplicate, Ctrl+M mirrored copy, Del delete, arrows "
    "nudge (Shift: 10 units), Esc deselect.\n\n"
    "Scenes are object-notation files in the highest pack's hud/ folder, which the game reads (and reloads when "
    "they change) instead of the stock ones; without a pack the game draws the stock HUD. The Scene menu can copy "
    "the scene's text to the clipboard. Dropping a .ron file on the window opens it; dropping a PNG or JPEG lays "
    "it under the canvas.\n\n"
    "Front-end screens: the menus run by their own scripts. Pick a screen to start at, drive it with the pad's "
    "buttons, pause or step it. Click an object on the canvas or in the tree (Alt-click: its parent) and drag or "
    "nudge it; + and - scale it (Shift: faster); Hidden leaves it out. Children move with it and the scripts "
    "still animate it. The game draws the screens at 4:3 in the middle of a wider window, so an object can be "
    "pinned to an edge, anchored to any point of the window, or a full-screen background stretched from edge to "
    "edge. Exact draws the screen with the game's own renderer, else a quicker approximation is drawn. Crop cuts "
    "a sprite's picture out of the disc's texture, keeping only the recipe. Ctrl+S writes each changed layer into "
    "the highest pack; without a pack nothing is saved.";

}  // namespace

void Editor::header(gui::Context& context) {
    // The logo is asked for once. Both outcomes leave NotLoaded, so a failed load is remembered as
    // None and not tried again every frame.
    if (logo.state == Logo::State::NotLoaded) {
        auto asked = zvk_style::logo(context);
        logo.state = asked ? Logo::State::Loaded : Logo::State::None;
        if (asked)
            logo.texture = std::move(*asked);
    }
    // Help is placed after the row is finished, so the row's top is carried out of the lambda to
    // here.
    float row_top = 0, row_height = 0;
    gui::horizontal(context, [&] {
        // Has to be read before the row's first item, which moves the cursor.
        row_top = ImGui::GetCursorScreenPos().y;
        if (logo.state == Logo::State::Loaded)
            gui::image(context, logo.texture.id(), {30, 30});
        zvk_style::heading(context, "ZVK Studio", 24);
        gui::before_item(context, 18);
        ImGui::Dummy(ImVec2(18, 0));
        // A click changes mode in the middle of the loop, so a tab already drawn keeps its old
        // look until the next frame.
        for (const Tab& tab : tabs)
            if (zvk_style::tab(context, mode == tab.mode, tab.text, 17, tab.hover).clicked)
                mode = tab.mode;
    });
    // The finished row is the last item at this point, so this is the whole row's height. Any item
    // drawn in between would be measured instead.
    row_height = ImGui::GetItemRectSize().y;
    // Help at the right end, centred on the row.
    const float width = ImGui::CalcTextSize("Help").x + 2 * ImGui::GetStyle().FramePadding.x;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    ImGui::SameLine();
    // The button's width was worked out from its text and padding because it is needed before the
    // button is drawn. Half the height left over goes above it: a 30 pixel row and a 20 pixel
    // button give 5.
    ImGui::SetCursorScreenPos(ImVec2(right - width, row_top + (row_height - ImGui::GetFrameHeight()) / 2));
    if (gui::button(context, "Help").clicked)
        help_open = true;
}

// Controls act on the editor's fields at once, in drawing order, so whatever was drawn earlier in
// the row shows a change one frame later.
void Editor::toolbar(gui::Context& context) {
    gui::label(context, "Screen");
    gui::combo(context, "##screen", 210, screen_text(screen), [&] { panels::screen_sizes(*this, context); });
    side_field(context, "##width", screen[0], " w");
    side_field(context, "##height", screen[1], " h");
    // Turning the screen also fits the view, since the old zoom and pan were set for the other
    // shape.
    if (gui::button(context, "Swap", {.hover_text = "Portrait or landscape"}).clicked) {
        std::swap(screen[0], screen[1]);
        view.fit();
    }
    row_separator(context);
    // Shows the scale in effect, as view.zoom holds no number while the view is fitted. A scale of
    // 0.5 reads 50%.
    gui::label(context, fmt::format("Zoom {:.0f}%", view.scale * 100));
    if (gui::button(context, "Fit").clicked)
        view.fit();
    if (gui::button(context, "1:1").clicked)
        view.actual_pixels();
    row_separator(context);
    gui::label(context, "Snap");
    double snapping = snap;
    ImGui::SetNextItemWidth(70);
    if (gui::drag_value(context, "##snap", snapping, {.speed = 0.25, .min = 0, .max = 64, .decimals = 2, .suffix = " u"}))
        snap = static_cast<float>(snapping);
    // Refers to the last item drawn, so it has to come straight after the snap field.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Moves and sizes snap to this many units (0 for none; hold Alt to skip)");
    row_separator(context);

    // Read before the push below, while the style still has its ordinary text colour. The dot
    // reuses the colour chosen here, so text and dot agree even in the frame of the click.
    const ImVec4 ordinary = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    const ImVec4 on{recording.r / 255.0f, recording.g / 255.0f, recording.b / 255.0f, 1};
    const ImVec4 colour = record_keys ? on : ordinary;
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    const gui::Response toggled = gui::toggle(context, record_keys, "     Record keys");
    ImGui::PopStyleColor();
    {
        // The dot in the blanks at the toggle's left end.
        const gui::Rect r = toggled.rect;
        // Given the recorder as well as the draw list, so that the dot is logged among the shapes
        // the tests search.
        gui::Painter painter(ImGui::GetWindowDrawList(), r, context.recorder());
        // Undoes the division by 255 above; the half rounds, so that 227 comes back as 227 and not
        // 226 after a small float error.
        const auto byte = [](float f) { return static_cast<std::uint8_t>(f * 255 + 0.5f); };
        // With its centre 8 pixels in and a radius of 5, the dot spans 3 to 13 pixels from the
        // left edge, inside the caption's leading blanks.
        painter.circle_filled({r.min.x + 8, (r.min.y + r.max.y) / 2}, 5,
                              {byte(colour.x), byte(colour.y), byte(colour.z), 255});
    }
    // Painting the dot adds no item, so this still asks about the toggle.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip(
            "While on, dragging an element that a value moves (a driver on its position) sets the driver's key at "
            "that value's current value, rather than moving the element itself: set the value on its slider, drag "
            "the element to where it should be then, and the slider shows the motion between the keys.");
}

void Editor::help_window(gui::Context& context) {
    // Zero wraps at the window's right edge; without it each paragraph would run on as one long
    // line. The push needs its matching pop.
    ImGui::PushTextWrapPos(0);
    gui::label(context, help_text);
    ImGui::PopTextWrapPos();
}

}  // namespace zvk_studio::app
