/*
 * Draws the tab's two columns once a frame. The first lists the pack's scripts, makes new ones and
 * holds the open script's text, which it runs through a console to show errors; the second filters
 * the console's table and adds a clicked entry's line to that same text. Both share
 * `editor.tuning`, whose script keeps the edited text beside the saved one. Opening or making a
 * script replaces that text, so both are held back while the two differ. A typed name passes
 * through `new_script_name`, `can_make` and `script_file`, in that order.
 */
#include "zvk_studio/packs/tuning.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <system_error>

#include <fmt/format.h>
#include <imgui.h>

#include "gui/containers.hpp"
#include "gui/context.hpp"
#include "gui/layout.hpp"
#include "gui/widgets.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/packs/files.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_studio/packs/feedback.hpp"

namespace zvk_studio::packs::tuning {
namespace fs = std::filesystem;
using zvk_sim::console::Def;
using zvk_sim::console::Scope;
using zvk_sim::console::Ty;

namespace {

constexpr std::string_view new_script_line = "# Tuning: one console entry a line\n";

bool is_cli_script(const fs::path& path) { return zvk_core::ascii_lower(path.extension().string()) == ".cli"; }

std::vector<fs::path> cli_files_in(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    // With an error code a missing folder throws nothing: `ec` is set, the loop is skipped and the
    // list comes back empty.
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Kept apart from `ec`, so that an entry whose type can't be read is skipped without
        // ending the walk.
        std::error_code type_ec;
        if (is_cli_script(it->path()) && it->is_regular_file(type_ec)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string_view tuning_type_name(Ty ty) {
    switch (ty) {
    case Ty::Int: return "int";
    case Ty::Float: return "float";
    case Ty::Bool: return "bool";
    case Ty::Word: return "word";
    case Ty::Str: return "text";
    case Ty::Enum: return "choice";
    }
    return "word";
}

// Must hold before `defaults[0]` is read; `entry_text` and `add_line` both ask it first.
bool shows_default(const Def& def) { return !def.types.empty() && !def.logged; }

std::string script_label(const fs::path& file, const fs::path& pack_folder) {
    // For the pack "/p", "/p/tuning/b.cli" becomes "tuning/b.cli". A file elsewhere would start
    // with "..", or have no relative path at all, and is shown by its whole path instead.
    const fs::path relative = file.lexically_relative(pack_folder);
    if (relative.empty() || *relative.begin() == "..") return file.generic_string();
    return relative.generic_string();
}

std::string read_script(const fs::path& file) {
    auto read = zvk_game::packs::read_text(file);
    return read ? std::move(*read) : std::string();
}

void open_script(TuningView& view, const fs::path& file) {
    std::string text = read_script(file);
    // The same text fills the edited and the saved copy, so a script opens with nothing to save.
    // Whatever was being edited is dropped, so callers check for changes first.
    view.script = {file, text, text};
}

void make_script(PackEditor& editor, const fs::path& pack_folder) {
    TuningView& view = editor.tuning;
    // Cleaned by the same call that feeds the button's `can_make`, so the name checked is the name
    // made.
    const fs::path file = script_file(pack_folder / "tuning", new_script_name(view.new_name));
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // A name that already exists is opened as it stands; the first line is written just for a new
    // file.
    if (!fs::exists(file, ec)) {
        fs::path temp = file;
        temp += ".part";
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(new_script_line.data());
        (void)zvk_core::write_atomic(file, temp, {bytes, new_script_line.size()});
    }
    open_script(view, file);
    view.new_name.clear();
    editor.refresh();
}

void scripts_column(gui::Context& context, PackEditor& editor, const fs::path& pack_folder) {
    TuningView& view = editor.tuning;
    // Held until the row is drawn, so that the open file the labels are compared with stays the
    // same through the loop.
    std::optional<fs::path> clicked;
    gui::horizontal_wrapped(context, [&] {
        for (const fs::path& file : scripts(pack_folder))
            if (gui::selectable_label(context, view.script.file == file, script_label(file, pack_folder)).clicked)
                clicked = file;
    });
    if (clicked && !view.script.changed()) open_script(view, *clicked);

    bool make = false;
    gui::horizontal(context, [&] {
        gui::label(context, "New file");
        gui::text_field(context, "##New file", view.new_name, {.width = 220, .hint = "match.cli or teams/Carrow/aim.cli"});
        make = gui::button(context, "Make it", {.enabled = can_make(view, new_script_name(view.new_name))}).clicked;
    });
    if (make) make_script(editor, pack_folder);

    if (!view.script.file) {
        gui::label(context, "Open a script above, or make one.");
        return;
    }
    const std::string shown = script_label(*view.script.file, pack_folder);
    gui::label(context, shown, {.style = gui::LabelStyle::Strong});
    gui::text_area(context, "##" + shown, view.script.text, 18, available_width(context));

    // A new console each frame keeps a deleted or mended line from leaving its effect behind. It
    // reads the edited text, so mistakes show before anything is saved.
    zvk_sim::console::Console console;
    const std::vector<zvk_sim::console::Error> errors = console.run_script(
        {reinterpret_cast<const std::uint8_t*>(view.script.text.data()), view.script.text.size()});
    for (const auto& error : errors) wrapped_label(context, error.text(), {.colour = problem_red});
    if (errors.empty()) gui::label(context, "Every line reads.", {.colour = all_clear_green});

    const bool changed = view.script.changed();
    gui::horizontal(context, [&] {
        if (gui::button(context, "Save the script", {.enabled = changed}).clicked) {
            editor.status = view.save();
            editor.refresh();
        }
        // Goes back to the copy in memory from the last open or successful save; the file is not
        // read again.
        if (gui::button(context, "Revert", {.enabled = changed}).clicked) view.script.text = view.script.saved;
    });
}

void registry_column(gui::Context& context, TuningView& view) {
    gui::horizontal(context, [&] {
        gui::label(context, "Find a setting");
        gui::text_field(context, "##Find a setting", view.filter, {.width = 200});
    });
    const std::vector<std::size_t> entries = registry_entries(view.filter);
    gui::label(context, fmt::format("{} entries; click one to add its line", entries.size()),
               {.style = gui::LabelStyle::Small});
    const auto table = zvk_sim::console::table();
    const float row_height = ImGui::GetTextLineHeight() + 4 + ImGui::GetStyle().ItemSpacing.y;
    std::optional<std::size_t> picked;
    // Rows count the filtered list, not the table: if the filter leaves indices 3 and 8, row 1 is
    // `table[8]`.
    gui::scroll_rows(context, {.id = "registry"}, entries.size(), row_height, [&](std::size_t row) {
        if (gui::small_button(context, entry_text(table[entries[row]])).clicked) picked = entries[row];
    });
    // With no script open a click does nothing. Otherwise the line becomes an unsaved edit like a
    // typed one.
    if (picked && view.script.file) add_line(view.script.text, table[*picked]);
}

}  // namespace

std::vector<fs::path> scripts(const fs::path& pack_folder) {
    const fs::path folder = pack_folder / "tuning";
    std::vector<fs::path> out = cli_files_in(folder);
    std::vector<fs::path> teams;
    std::error_code ec;
    fs::directory_iterator it(folder / "teams", ec);
    // Plain files are gathered here too, but opening one as a folder fails in `cli_files_in` and
    // adds nothing. Folders below a team's own are not walked.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) teams.push_back(it->path());
    std::sort(teams.begin(), teams.end());
    for (const fs::path& team : teams) {
        std::vector<fs::path> found = cli_files_in(team);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

std::string new_script_name(std::string_view typed) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = typed.find_first_not_of(blanks);
    // A blank name ends here, before the length below is worked out from a position that doesn't
    // exist. `can_make` then refuses the empty name, as it lacks ".cli".
    if (first == std::string_view::npos) return {};
    typed = typed.substr(first, typed.find_last_not_of(blanks) - first + 1);
    while (typed.starts_with("tuning/")) typed.remove_prefix(7);
    return std::string(typed);
}

bool can_make(const TuningView& view, std::string_view name) {
    return zvk_core::ascii_lower(name).ends_with(".cli") && name.find("..") == std::string_view::npos &&
           !view.script.changed();
}

fs::path script_file(const fs::path& tuning_folder, std::string_view name) {
    fs::path out = tuning_folder;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string_view::npos) slash = name.size();
        // Joining whole would let a leading slash replace the folder: "/x.cli" would land at the
        // root. For "teams//y.cli" the parts are "teams", an empty one that is skipped, and
        // "y.cli"; `start` then reaches 13, past the size of 12, and the loop ends.
        if (slash > start) out /= fs::path(std::string(name.substr(start, slash - start)));
        start = slash + 1;
    }
    return out;
}

std::vector<std::size_t> registry_entries(std::string_view filter) {
    const std::string lower = zvk_core::ascii_lower(filter);
    const auto table = zvk_sim::console::table();
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].scope == Scope::Ignored) continue;
        // An empty filter is found in any name, so it keeps every entry that isn't ignored.
        if (zvk_core::ascii_lower(table[i].name).find(lower) == std::string::npos) continue;
        out.push_back(i);
    }
    return out;
}

std::string entry_text(const Def& def) {
    std::string types;
    for (const Ty ty : def.types) {
        if (!types.empty()) types += ", ";
        types += tuning_type_name(ty);
    }
    // Without types the brackets say what the entry is instead, as in "Name (command)". A typed
    // but logged entry keeps its types and shows no default.
    if (def.types.empty()) types = def.logged ? "command" : "variable";
    const char* team = def.scope == Scope::Team ? ", a team's" : "";
    const std::string value = shows_default(def) ? " = " + zvk_core::display(def.defaults[0]) : std::string();
    return fmt::format("{} ({}{}{})", def.name, types, team, value);
}

void add_line(std::string& text, const Def& def) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    // An entry without a default to show still gets the space after its name, giving "Name \n".
    const std::string value = shows_default(def) ? zvk_core::display(def.defaults[0]) : std::string();
    text += fmt::format("{} {}\n", def.name, value);
}

void tuning(gui::Context& context, PackEditor& editor) {
    if (!editor.pack) return;
    // Reads the manifest being edited, so a change of kind counts from the next frame, before it
    // is saved.
    if (editor.manifest.kind != zvk_packs::Kind::Gameplay) {
        wrapped_label(context,
                      "Tuning changes how the game plays, so it is for Gameplay packs only: set the pack's kind to "
                      "Gameplay (on the left) and save, then come back.");
        return;
    }
    // A copy, so the path holds even when a button in the columns calls `editor.refresh()`.
    const fs::path pack_folder = editor.pack->dir;
    wrapped_label(context,
                  "Console scripts in the game's own syntax, one entry a line (Pitch.GoalHeight 40). tuning/*.cli run "
                  "after the game's own scripts for every match; tuning/teams/<team folder>/*.cli run into that team's "
                  "slot.");
    two_columns(
        context, "tuning columns", [&] { scripts_column(context, editor, pack_folder); },
        [&] { registry_column(context, editor.tuning); });
}

}  // namespace zvk_studio::packs::tuning
