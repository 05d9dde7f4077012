#pragma once
// The `pack` command: the player's resource packs managed from a terminal,
// before any game data is opened. Everything it reports goes to standard
// output; a failure ends the process through `fail`, a command line that
// does not fit through `usage`.

#include <filesystem>
#include <string>

#include "zvk_core/result.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_packs/profile.hpp"

namespace zvk_game::packs {

// Runs the sub-command the words after "pack" name; returns when it
// succeeded.
void cli(const Args& args);

struct ProfileFile {
    std::filesystem::path path;
    zvk_packs::Profile profile;
};

// The profile the process-wide stack was built from, with its file. A stack
// built without one gives the library's default path, with the profile
// stored there when it is a file (so that writing it back keeps the
// player's packs), else the empty one.
// The error says why there is none to write back to, or why the stored one
// does not read.
zvk_core::Result<ProfileFile, std::string> profile();

// Writes the profile to its file and prints "profile: {path}"; the error
// is the write's.
[[nodiscard]] zvk_core::Result<void, std::string> write_profile(const ProfileFile& file);

// The profile's packs folder; the error says that the profile names none.
zvk_core::Result<std::filesystem::path, std::string> packs_dir(const zvk_packs::Profile& profile);

}  // namespace zvk_game::packs
