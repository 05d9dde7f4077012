/*
 * Draws the tab that plays or builds the open pack, and feeds finished builds into it. Each frame
 * poll_frame runs first, so that an outcome taken there is already in build_result when build
 * draws. The drawing keeps no state of its own: buttons, texts and colours are worked out again
 * each frame from the editor's findings, its unsaved changes and the build slot.
 */
#include "zvk_studio/packs/build_tab.hpp"

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"
#include "gui/widgets.hpp"
#include "zvk_studio/packs/build_and_play.hpp"
#include "zvk_studio/packs/feedback.hpp"

namespace zvk_studio::packs {
namespace fs = std::filesystem;

namespace {

constexpr gui::Rgba red = problem_red;
constexpr gui::Rgba green = all_clear_green;
constexpr gui::Rgba amber = note_amber;
constexpr gui::Rgba gold{212, 166, 74, 255};

void heading(gui::Context& context, std::string_view text) {
    gui::label(context, text, {.style = gui::LabelStyle::Strong, .colour = gold, .size = 20});
}

// A failed outcome is one red line. A written archive gets its size line, its warnings and the
// folder button.
void result(gui::Context& context, const BuildOutcome& outcome) {
    if (!outcome) {
        gui::label(context, outcome.error(), {.colour = red});
        return;
    }
    // The size is read anew on each frame. The error code overload does not throw, so an archive
    // deleted after the build shows as 0.0 MB.
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(outcome->archive, ec);
    gui::label(context, archive_line(outcome->archive, ec ? 0 : size), {.colour = green});
    for (const auto& warning : outcome->warnings) gui::label(context, warning, {.colour = amber});
    // A bare file name has no parent path, and then the click does nothing.
    if (gui::button(context, "Show it in its folder").clicked && outcome->archive.has_parent_path())
        open_with_system(outcome->archive.parent_path());
}

}  // namespace

void poll_frame(gui::Context& context, PackEditor& editor) {
    if (poll(editor)) context.request_repaint_after(std::chrono::milliseconds(100));
}

void build(gui::Context& context, PackEditor& editor) {
    if (!editor.pack) return;
    const std::size_t errors = error_count(editor);
    const bool in_library = editor.installed();

    heading(context, "Play it");
    gui::label(context, in_library ? "This pack is in your library: the game reads it as it is, whenever it is on."
                                   : "This pack is outside your library: build and install it to play it, or make "
                                     "new packs in the library.");
    gui::horizontal(context, [&] {
        // The left side is tested first, so outside the library this button is not even drawn.
        if (in_library && gui::button(context, "Turn it on, at the top, and play").clicked) turn_on_and_play(editor);
        // Only errors block this one; unsaved changes and a running build do not.
        if (gui::button(context, "Install into my library and play", {.enabled = errors == 0}).clicked)
            install_and_play(editor);
    });
    gui::separator(context);

    heading(context, "Build the .zvkpack");
    gui::label(context, "Checked first; an error stops it. The file is what players install.");
    gui::horizontal(context, [&] {
        gui::label(context, "Into");
        gui::text_field(context, "##build folder", editor.build_folder, {.width = 400});
        if (gui::button(context, "Browse...").clicked)
            if (auto picked = context.picker().pick_folder({})) editor.build_folder = picked->string();
    });
    // Both are read before the row is drawn. A click on Build therefore leaves this frame's
    // spinner off, and the next frame shows it.
    const bool running = static_cast<bool>(editor.build_slot);
    const bool dirty = editor.dirty();
    gui::horizontal(context, [&] {
        if (gui::button(context, "Build", {.enabled = !running && errors == 0 && !dirty}).clicked) start_build(editor);
        if (running) gui::spinner(context);
        // Errors win over unsaved changes, so a pack with both shows only the red count.
        if (errors != 0)
            gui::label(context, fmt::format("{} problem(s) to fix first (on the left)", errors), {.colour = red});
        else if (dirty)
            gui::label(context, "Save first (Ctrl+S).");
    });
    if (editor.build_result) result(context, *editor.build_result);
}

}  // namespace zvk_studio::packs
