#pragma once
// The Stadiums tab: a stadium's scenery as GLB files in the pack's
// "stadiums/<stadium>/" folder, with its "stadium.ron" settings.

#include <filesystem>
#include <string>
#include <vector>

#include "zvk_studio/packs/pack_editor.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::packs {

// The names of the folder's ".glb" files (any letter case), in the
// listing's order; none when it cannot be read.
std::vector<std::string> scenery_files(const std::filesystem::path& stadium_folder);

// The tab's body, drawn while a pack is open; it works on the folder
// directly and scans the pack again after every add and removal.
void stadiums(gui::Context& context, PackEditor& editor, const std::filesystem::path& pack_folder);

}  // namespace zvk_studio::packs
