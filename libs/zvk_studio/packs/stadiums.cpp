/*
 * Draws a list of stadiums from the editor, looking up each one's GLB files on disk as it draws,
 * with a second row of settings once a stadium has files. Buttons in the list just note the
 * stadium's name; the file picker, the copying and the removal run after the list is finished.
 * Both actions then set the editor's status and refresh it. The settings skip that path: they are
 * read from the stadium's folder and written back there while their row is drawn.
 */
#include "zvk_studio/packs/stadiums.hpp"

#include <optional>
#include <span>
#include <system_error>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"
#include "gui/numbers.hpp"
#include "gui/widgets.hpp"
#include "zvk_assets/glb.hpp"
#include "zvk_core/text.hpp"
#include "zvk_packs/authoring.hpp"
#include "zvk_packs/stadium_config.hpp"
#include "zvk_studio/packs/feedback.hpp"
#include "zvk_studio/packs/slot_folder.hpp"

namespace zvk_studio::packs {
namespace fs = std::filesystem;

namespace {

// Names on disk are raw bytes that need not be UTF-8, so the result is meant for showing and for
// naming copies, not for finding the same file again. Needs native() to be a std::string, as on
// POSIX.
std::string as_text(const fs::path& name) {
    const std::string& bytes = name.native();
    return zvk_core::utf8_lossy(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Without the length check, size() - 4 would wrap round for a short name and substr would throw.
// "Stadium.GLB" passes, and so does a bare ".glb".
bool is_glb(std::string_view name) {
    if (name.size() < 4) return false;
    return zvk_core::ascii_lower(name.substr(name.size() - 4)) == ".glb";
}

// Copies the picked files that load as scenery into the stadium's folder;
// the status, one message per file.
std::string add_scenery(const fs::path& pack_folder, const std::string& stadium, const std::vector<fs::path>& files) {
    std::vector<std::string> messages;
    for (const fs::path& file : files) {
        const std::string name = as_text(file.filename());
        // Loaded just to learn whether it can be; what gets copied below is the picked file
        // itself. A failure costs this file alone, and the loop goes on.
        if (auto loaded = zvk_assets::glb::load_scenery(file.string()); !loaded) {
            messages.push_back(fmt::format("{}: {}", name, loaded.error().text()));
            continue;
        }
        if (!child_of(pack_folder / "stadiums" / stadium, name)) {
            messages.push_back(fmt::format("{}: not a file name", name));
            continue;
        }
        auto added = zvk_packs::authoring::add_file(pack_folder, fmt::format("stadiums/{}/{}", stadium, name), file);
        messages.push_back(added ? fmt::format("{} added", name) : added.error().text());
    }
    return fmt::format("{}", fmt::join(messages, "; "));
}

// The stadium's second grid row; the empty label fills the first column so that the settings line
// up under the files and buttons.
void settings_row(gui::Context& context, PackEditor& editor, const fs::path& folder) {
    const auto read = zvk_packs::StadiumConfig::read(folder);
    // When the settings can't be read the defaults are shown, and the next edit is written from
    // those.
    const zvk_packs::StadiumConfig shown = read ? *read : zvk_packs::StadiumConfig{};
    zvk_packs::StadiumConfig edited = shown;
    gui::label(context, "");
    gui::horizontal(context, [&] {
        gui::check_box(context, edited.hoops, "the game's hoops too");
        gui::check_box(context, edited.flags, "the game's flags too");
    });
    gui::horizontal(context, [&] {
        // The drag field works on a double while the settings hold a float, so the value goes back
        // only when the field reports a change.
        double sky = edited.sky_scale;
        next_width(context, 110);
        if (gui::drag_value(context, "##sky", sky, {.speed = 0.1, .min = 1, .max = 20, .decimals = 1, .prefix = "sky x"}))
            edited.sky_scale = static_cast<float>(sky);
        double far = edited.far;
        next_width(context, 110);
        if (gui::drag_value(context, "##far", far, {.speed = 50, .min = 1000, .max = 50000, .decimals = 0, .prefix = "sees "}))
            edited.far = static_cast<float>(far);
    });
    gui::end_row(context);
    // Comparing first means that merely looking at the tab writes no settings file.
    if (edited != shown)
        if (auto written = edited.write(folder); !written) editor.status = written.error().text();
}

}  // namespace

std::vector<std::string> scenery_files(const fs::path& stadium_folder) {
    std::vector<std::string> out;
    // With an error code a missing folder gives an empty list instead of an exception, and a
    // failure midway keeps the names found so far.
    std::error_code ec;
    fs::directory_iterator it(stadium_folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = as_text(it->path().filename());
        if (is_glb(name)) out.push_back(std::move(name));
    }
    return out;
}

void stadiums(gui::Context& context, PackEditor& editor, const fs::path& pack_folder) {
    wrapped_label(context,
                  "A stadium's scenery as GLB files: stadium.glb the arena, any others its surroundings. sum_fe is the "
                  "front end's stadium; the others stand in for the stadium in matches and their cutscenes. Its "
                  "settings say whether the game's hoops and flags are still drawn, how much the sky grows round it and "
                  "how far the camera sees.");
    const fs::path root = pack_folder / "stadiums";
    // Asked for in the list, carried out after it.
    std::optional<std::string> add, take_out;
    scroll_area(context, "stadiums scroll", [&] {
        gui::grid(context, {.id = "stadiums", .columns = 3, .striped = true}, [&] {
            for (const std::string& stadium : editor.game_stadiums) {
                // A name that is not one plain part gets no row, so no button can make it a
                // target.
                const auto folder = child_of(root, stadium);
                if (!folder) continue;
                // Rows repeat the same button texts and "##sky" and "##far" fields; the scope
                // keeps their ids apart.
                gui::IdScope scope("stadium", stadium);
                const std::vector<std::string> files = scenery_files(*folder);
                gui::label(context, stadium);
                gui::label(context, fmt::format("{}", fmt::join(files, ", ")));
                gui::horizontal(context, [&] {
                    if (gui::button(context, "Add GLB files...").clicked) add = stadium;
                    if (!files.empty() && gui::button(context, "Take them out").clicked) take_out = stadium;
                });
                gui::end_row(context);
                if (!files.empty()) settings_row(context, editor, *folder);
            }
        });
    });

    if (add) {
        const auto picked = context.picker().pick_files({.filters = {{"glTF binary", {"glb"}}}});
        // A cancelled picker leaves both the folder and the status as they were.
        if (picked) {
            editor.status = add_scenery(pack_folder, *add, *picked);
            editor.refresh();
        }
    } else if (take_out) {
        if (const auto folder = child_of(root, *take_out)) {
            // Removes links, never what they point at.
            std::error_code ec;
            // The whole folder goes, settings and other files included. The refresh runs even
            // after an error, since part of it may already be gone.
            fs::remove_all(*folder, ec);
            editor.status = ec ? ec.message() : fmt::format("{}: the game's again.", *take_out);
            editor.refresh();
        }
    }
}

}  // namespace zvk_studio::packs
