#pragma once
// What the game program takes from the pack library, in one place: the
// process-wide stack's defaults for the command line, its disc overlays
// and the library folder.

#include <filesystem>
#include <optional>
#include <vector>

#include "zvk_game/program/args.hpp"

namespace zvk_game {

// Builds the process-wide pack stack (once per process) from the profile
// or none, and gives what the command line takes from it.
PackDefaults init_packs(const std::optional<std::filesystem::path>& profile, bool no_packs);

// The enabled packs' "disc" folders, bottom pack first.
std::vector<std::filesystem::path> pack_disc_overlays();

// The pack library folder, when one can be named.
std::optional<std::filesystem::path> pack_library_dir();

}  // namespace zvk_game
