#pragma once
// Starting the other programs: the game and the studio, found beside the
// launcher's own executable (never on a search path), in the resources
// root; web addresses and folders handed to the desktop's xdg-open.
// Nothing here keeps state; children nobody keeps are reaped when they end.

#include <filesystem>
#include <optional>
#include <string>

#include "zvk_launcher/error.hpp"
#include "zvk_launcher/launch/child.hpp"

namespace zvk_launcher::launch {

// "zvk-game" and "zvk-studio" in the launcher's folder, when a file is there.
std::optional<std::filesystem::path> game_exe();
std::optional<std::filesystem::path> studio_exe();

// The first folder from the launcher's own upwards that holds
// "remastered/fonts.txt"; else the launcher's folder (empty, the current
// folder, when the system does not say where the launcher is).
std::filesystem::path resources_root();

// Starts the whole game on `profile`, its output and errors in `log`
// (emptied first). The caller keeps the child and polls it.
Result<Child> play(const std::filesystem::path& profile, const std::filesystem::path& log);

// Starts the studio on its pack workbench; it is not kept.
Result<void> studio();

// Hands an http or https address to xdg-open; it is not kept.
Result<void> open_url(const std::string& address);

// Hands a folder to xdg-open; failures are silent.
void open_folder(const std::filesystem::path& path);

}  // namespace zvk_launcher::launch
