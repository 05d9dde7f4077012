// The set-up page's three tiles: the executable, the game folder with its
// check, and the import into the library.
#include <imgui.h>

#include <fmt/format.h>

#include "gui/layout.hpp"
#include "gui/widgets.hpp"
#include "zvk_core/text.hpp"
#include "zvk_launcher/app/launcher.hpp"
#include "zvk_launcher/pages/page_parts.hpp"
#include "zvk_launcher/setup/import.hpp"
#include "zvk_launcher/setup/names.hpp"
#include "zvk_style/theme.hpp"
#include "zvk_style/widgets.hpp"

namespace zvk_launcher::app {
namespace {

namespace fs = std::filesystem;

constexpr float setup_tile_heading = 23;
constexpr float setup_browse_room = 110;
constexpr std::size_t setup_names_shown = 30;
// The room the tile keeps on the right of its content.
constexpr float tile_margin = 26;

// A path field and its "Browse..." button; the trimmed text once the field
// has lost focus with something in it.
struct PathRow {
    std::optional<std::string> typed;
    bool browse = false;
};

// Edits the caller's text in place and reports what happened this frame, leaving the caller to act
// on it. The id also follows ## in the button's label, which keeps the two rows' Browse buttons
// apart though they show the same word.
PathRow setup_path_row(gui::Context& context, std::string_view id, std::string& text) {
    PathRow row;
    gui::horizontal(context, [&] {
        gui::TextFieldOptions options;
        // With 500 available the field gets 500 - 110 - 26 = 364; with less than 176 it is held at
        // 40 rather than shrinking towards a negative width.
        options.width = std::max(40.0f, ImGui::GetContentRegionAvail().x - setup_browse_room - tile_margin);
        gui::text_field(context, id, text, options);
        // ImGui answers this for the item submitted last, so the test has to stand between the
        // field and the button. It also holds when the field is left without an edit, so passing
        // through a filled field reports its text again.
        if (ImGui::IsItemDeactivated()) {
            const std::string trimmed(zvk_core::trim_white_space(text));
            if (!trimmed.empty()) row.typed = trimmed;
        }
        row.browse = gui::button(context, fmt::format("Browse...##{}", id)).clicked;
    });
    return row;
}

gui::Rgba exe_colour(const setup::ExeVerdict& verdict) {
    if (std::holds_alternative<setup::Verified>(verdict.kind)) return success;
    if (std::holds_alternative<setup::Readable>(verdict.kind)) return warning;
    return failure_colour;
}

// Draws nothing when the three lists are empty, so no section opens onto nothing. The section
// starts closed, and an empty list inside it gets no title.
void differences(gui::Context& context, const setup::GameCheck& check) {
    if (check.changed.empty() && check.missing.empty() && check.extra.empty()) return;
    gui::collapsing(context, "What differs", "", false, [&] {
        const std::pair<std::string_view, const std::vector<std::string>*> lists[] = {
            {"Changed", &check.changed}, {"Missing", &check.missing}, {"Not in the edition", &check.extra}};
        for (const auto& [title, names] : lists) {
            if (names->empty()) continue;
            gui::label(context, fmt::format("{} ({})", title, names->size()), {gui::LabelStyle::Strong});
            // With 45 names the loop shows indices 0 to 29 and the line after it says "and 15
            // more"; with 30 or fewer that line is left out.
            const std::size_t shown = std::min(names->size(), setup_names_shown);
            for (std::size_t i = 0; i < shown; ++i) gui::label(context, (*names)[i], muted_label());
            if (names->size() > shown) {
                gui::label(context, fmt::format("and {} more", names->size() - shown), muted_label());
            }
        }
    });
}

}  // namespace

// Draws the tiles from the launcher's members: exe_text and folder_text hold what is typed,
// exe_check and folder_result what came of it, and the third tile reads those two to decide
// whether Import is open.
void Launcher::setup_tiles(gui::Context& context) {
    zvk_style::tile(context, art, [&] {
        span_tile(context);
        zvk_style::heading(context, "1   Your ZVK.exe", setup_tile_heading);
        wrapped_label(context,
                      "An unprotected ZVK.exe from your own copy of the game: the remaster reads two of its tables.",
                      muted_label());
        const PathRow row = setup_path_row(context, "##1   Your ZVK.exe", exe_text);
        std::optional<fs::path> chosen;
        if (row.typed) chosen = fs::path(*row.typed);
        if (row.browse) {
            gui::PickRequest request;
            request.filters = {{"ZVK.exe", {"exe"}}};
            chosen = context.picker().pick_file(request);
        }
        // Typed and picked paths meet here, so both go through the same set_exe; a cancelled
        // picker leaves chosen empty and the earlier check stands.
        if (chosen) set_exe(*chosen);
        if (exe_check) {
            wrapped_label(context, exe_check->verdict.message(), coloured_label(exe_colour(exe_check->verdict)));
        }
    });
    gui::space(context, 10);

    // Set inside the tile and acted on after it, so one frame starts at most one check, on the
    // final folder_text, whether the path was typed or picked.
    bool start_check = false;
    zvk_style::tile(context, art, [&] {
        span_tile(context);
        zvk_style::heading(context, "2   Your game files", setup_tile_heading);
        wrapped_label(context, "The folder the game is installed in, or a copy of the disc's files.", muted_label());
        const PathRow row = setup_path_row(context, "##2   Your game files", folder_text);
        if (row.typed) {
            // The check runs on the trimmed text, which the field then shows.
            folder_text = *row.typed;
            start_check = true;
        }
        if (row.browse) {
            if (auto picked = context.picker().pick_folder({})) {
                folder_text = setup::lossy(*picked);
                start_check = true;
            }
        }
        if (folder_job) folder_job->bar(context, "Checking");
        if (const auto* error = std::get_if<std::string>(&folder_result)) {
            wrapped_label(context, *error, coloured_label(failure_colour));
        } else if (const auto* check = std::get_if<setup::GameCheck>(&folder_result)) {
            // Absent entries are tested first, so such a folder takes the failure colour whatever
            // verified says. A folder that merely differs takes the warning colour, lists its
            // differences and can still be imported.
            const gui::Rgba colour = !check->absent.empty() ? failure_colour : check->verified ? success : warning;
            wrapped_label(context, check->summary(), coloured_label(colour));
            if (check->absent.empty() && !check->verified) differences(context, *check);
        }
    });
    if (start_check) check_game(context);
    gui::space(context, 10);

    zvk_style::tile(context, art, [&] {
        span_tile(context);
        zvk_style::heading(context, "3   Import", setup_tile_heading);
        const auto* check = std::get_if<setup::GameCheck>(&folder_result);
        const bool folder_ok = check && check->absent.empty();
        if (!library) {
            wrapped_label(context, "No library folder in this environment.", coloured_label(failure_colour));
        } else if (folder_ok) {
            wrapped_label(context,
                          fmt::format("Copies the game's files ({:.0f} MB) and the exe into {}. Your copy stays as it is.",
                                      static_cast<double>(check->bytes) / 1e6, setup::game_dir(*library, *check).string()),
                          muted_label());
        } else {
            wrapped_label(context, "Once both are checked, the game's files are copied into the remaster's library.",
                          muted_label());
        }
        if (import_job) {
            import_job->bar(context, "Importing");
            // Stop raises a flag that the job has to notice; the job stays in import_job, bar
            // included, until it ends.
            if (gui::button(context, "Stop").clicked) import_job->progress()->stop = true;
        } else {
            // A running check also closes the button, since its result is about to replace the one
            // the import would copy from.
            const bool enabled = exe_check && exe_check->verdict.acceptable() && folder_ok && library && !folder_job;
            gui::ButtonOptions options;
            options.enabled = enabled;
            options.size = gui::Vec2{180, 44};
            // The second test of enabled guards the lambda below, which dereferences check,
            // exe_check and library.
            if (zvk_style::add(context, zvk_style::primary("Import", 22), options).clicked && enabled) {
                import_error.reset();
                // The job gets its own copies: check points into folder_result, which a new folder
                // check can replace while the import still runs.
                import_job = Job<fs::path>::start(
                    context.repainter(),
                    [game = *check, exe = *exe_check, folder = *library](setup::Progress& progress) {
                        return setup::import(game, exe, folder, progress);
                    });
            }
        }
        if (import_error) wrapped_label(context, *import_error, coloured_label(failure_colour));
    });
}

}  // namespace zvk_launcher::app
