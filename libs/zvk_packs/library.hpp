#pragma once
// The player's pack library folder, which holds "profile.ron" and, by
// default, the installed packs in "packs".

#include <filesystem>
#include <optional>

namespace zvk_packs {

// From the environment, asked anew each time: ZVK_LIBRARY as it is, else
// "zvk-remastered" under XDG_DATA_HOME, else under HOME's ".local/share";
// nothing without any of them. A variable set to the empty text counts as
// set. Nothing is created or tested.
std::optional<std::filesystem::path> library_dir();

}  // namespace zvk_packs
