#pragma once
// The import of the checked game into the pack library: its files and the
// executable copied into "game/{edition or custom}", and the profile
// pointed at them.

#include <filesystem>

#include "zvk_launcher/error.hpp"
#include "zvk_launcher/setup/exe_check.hpp"
#include "zvk_launcher/setup/game_check.hpp"
#include "zvk_launcher/setup/progress.hpp"

namespace zvk_launcher::setup {

// `library`/"game"/the check's folder name.
std::filesystem::path game_dir(const std::filesystem::path& library, const GameCheck& game);

// Copies the walked files (letter cases as found) and the executable into
// a hidden folder beside the target, then swaps it in: the previous copy
// is moved aside first and put back when the new one cannot be renamed,
// so the profile never names a missing folder. Writes "profile.ron" in the
// library, keeping its other fields; gives that file's path. A set `stop`
// ends the copy with "stopped" and leaves the library as it was.
Result<std::filesystem::path> import(const GameCheck& game, const ExeCheck& exe, const std::filesystem::path& library,
                                     Progress& progress);

}  // namespace zvk_launcher::setup
