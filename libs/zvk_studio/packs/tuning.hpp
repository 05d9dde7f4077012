#pragma once
// The Tuning tab: a Gameplay pack's console scripts, "tuning/*.cli" for
// every match and "tuning/teams/<team folder>/*.cli" for one team's slot.
// The open script is checked through a fresh match console every frame and
// written only by "Save the script" or the workbench's Save.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_sim/console_table.hpp"
#include "zvk_studio/packs/pack_editor.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::packs::tuning {

// The scripts of `tuning` sorted by path, then those of every folder of
// `tuning/teams` in path order; unreadable folders give nothing.
std::vector<std::filesystem::path> scripts(const std::filesystem::path& pack_folder);

// The typed name trimmed of white space and of any leading "tuning/".
std::string new_script_name(std::string_view typed);
// Whether "Make it" may make `name` (as `new_script_name` gives it).
bool can_make(const TuningView& view, std::string_view name);
// Where "Make it" puts `name`: the tuning folder joined with its parts
// between slashes one at a time, empty parts skipped, so that it lands
// inside the folder.
std::filesystem::path script_file(const std::filesystem::path& tuning_folder, std::string_view name);

// The registry's entries (indices into the console's table) whose name
// holds the filter in any letter case; entries the console ignores are
// never offered.
std::vector<std::size_t> registry_entries(std::string_view filter);
// A registry row: "{name} ({types}{, a team's}{ = default})".
std::string entry_text(const zvk_sim::console::Def& def);
// Appends the entry's line "{name} {default}\n" to `text`, after a line
// break when its last line has none.
void add_line(std::string& text, const zvk_sim::console::Def& def);

// The tab's body, drawn while a pack is open.
void tuning(gui::Context& context, PackEditor& editor);

}  // namespace zvk_studio::packs::tuning
