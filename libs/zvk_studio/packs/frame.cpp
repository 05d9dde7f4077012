/*
 * Draws the packs mode for one frame: polling, then the side panel, the central panel, and the
 * new-pack window last so that it lies over both. The PackEditor is the state they share: the
 * central area shows a hint while no pack is open, and otherwise the tab row writes editor.tab and
 * the switch below it picks the body from it. Bodies that work on files directly also get the
 * pack's folder.
 */
#include "zvk_studio/packs/frame.hpp"

#include <array>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"
#include "gui/panels.hpp"
#include "gui/widgets.hpp"
#include "zvk_packs/slots.hpp"
#include "zvk_studio/packs/build_tab.hpp"
#include "zvk_studio/packs/feedback.hpp"
#include "zvk_studio/packs/movies.hpp"
#include "zvk_studio/packs/new_pack.hpp"
#include "zvk_studio/packs/side.hpp"
#include "zvk_studio/packs/stadiums.hpp"
#include "zvk_studio/packs/textures.hpp"
#include "zvk_studio/packs/tuning.hpp"
#include "zvk_style/tab.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_studio::packs {

namespace {

// The tabs in the order the row offers them.
constexpr std::array<std::pair<Tab, const char*>, 8> tabs = {{
    {Tab::Contents, "Contents"},
    {Tab::Textures, "Textures"},
    {Tab::Movies, "Movies"},
    {Tab::Stadiums, "Stadiums"},
    {Tab::Models, "Models"},
    {Tab::Shaders, "Shaders"},
    {Tab::Tuning, "Tuning"},
    {Tab::Build, "Build and play"},
}};

// The body of a tab whose own editor comes later.
void not_yet(gui::Context& context) { gui::label(context, "not in this build yet", {.style = gui::LabelStyle::Weak}); }

}  // namespace

void contents(gui::Context& context, const PackEditor& editor) {
    gui::label(context, "What the pack fills, by kind. The game reads these when the pack is on.");
    scroll_area(context, "contents", [&] {
        if (editor.slots.empty()) {
            gui::label(context,
                       "Nothing yet: add textures, movies or stadiums in the other tabs, or files in the pack's "
                       "folder.");
            // Leaves just the lambda, so the scroll area around it is still finished properly.
            return;
        }
        for (const auto& group : zvk_packs::by_kind(editor.slots)) {
            const std::vector<std::string>& entries = group.second;
            // The count stands in the title but not in the "kind ..." argument, which therefore
            // stays the same when a group grows from 3 entries to 4.
            section(context, fmt::format("{} ({})", group.first, entries.size()), "kind " + group.first, false, [&] {
                for (const std::string& entry : entries) gui::label(context, entry);
            });
        }
    });
}

void ui_inner(gui::Context& context, PackEditor& editor) {
    // Everything below relies on editor.pack being there.
    if (!editor.pack) {
        zvk_style::heading(context, "No pack open", 20);
        wrapped_label(context,
                      "Make a new pack or open one on the left. A pack lays its files over the game's: textures, movies, "
                      "screens, fonts, looks and stadiums.");
        return;
    }
    gui::horizontal(context, [&] {
        // A click changes editor.tab in the middle of the row: going from Contents to Build,
        // Contents is still drawn as selected this frame while the body below is already Build's.
        for (const auto& [tab, label] : tabs)
            if (zvk_style::tab(context, editor.tab == tab, label, 16).clicked) editor.tab = tab;
    });
    gui::separator(context);
    // A copy, so the path stays valid for the whole body even if editor.pack is replaced
    // meanwhile.
    const std::filesystem::path folder = editor.pack->dir;
    switch (editor.tab) {
    case Tab::Contents: contents(context, editor); break;
    case Tab::Movies: movies(context, editor, folder); break;
    case Tab::Stadiums: stadiums(context, editor, folder); break;
    case Tab::Build: build(context, editor); break;
    case Tab::Textures: textures(context, editor); break;
    case Tab::Tuning: tuning::tuning(context, editor); break;
    case Tab::Models:
    case Tab::Shaders: not_yet(context); break;
    }
}

void ui(gui::Context& context, PackEditor& editor) {
    // Comes before the panels so that whatever it changes in the editor shows in this same frame.
    poll_frame(context, editor);
    gui::left_panel(context, {.id = "pack", .default_width = 360},
                    [&](gui::Rect) { scroll_area(context, "pack side", [&] { side(context, editor); }); });
    gui::central_panel(context, {.fill = gui::Rgba{21, 16, 11, 255}, .margin = {8, 8}},
                       [&](gui::Rect) { ui_inner(context, editor); });
    // poll_frame asks for the next frame in 100 ms while a build runs.
    new_pack_frame(context, editor);
}

}  // namespace zvk_studio::packs
