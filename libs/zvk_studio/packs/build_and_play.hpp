#pragma once
// The "Build and play" tab's work: the build on a worker thread and the
// poll that takes its outcome, the road that installs the pack into the
// player's library, and starting the game.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zvk_core/result.hpp"
#include "zvk_studio/packs/pack_editor.hpp"

namespace zvk_studio::packs {

// The version with one part raised (0 patch, 1 minor, else major), the
// pre-release dropped and the build metadata kept; a text that is no
// version comes back unchanged.
std::string bump(std::string_view version, unsigned part);

// Starts "zvk-game frontend boot" from the studio's own folder.
zvk_core::Result<void, std::string> play();
// Opens a file or folder with the desktop's default program; a failure to
// start it is not reported.
void open_with_system(const std::filesystem::path& path);
// The file's last modification time, none when it cannot be read.
std::optional<std::filesystem::file_time_type> modified(const std::filesystem::path& path);

// The findings of severity error.
std::size_t error_count(const PackEditor& editor);
// "{path} ({:.1} MB)", megabytes of 1,000,000 bytes.
std::string archive_line(const std::filesystem::path& archive, std::uint64_t bytes);

// Starts a build of the open pack into the build folder on a thread of its
// own; nothing without a pack.
void start_build(PackEditor& editor);
// Takes a finished build's outcome into the editor; true while a build is
// still running (the caller asks for another frame soon).
bool poll(PackEditor& editor);

// "Turn it on, at the top, and play".
void turn_on_and_play(PackEditor& editor);
// "Install into my library and play": builds the archive in a private
// temporary folder, installs it, turns it on and starts the game.
void install_and_play(PackEditor& editor);

}  // namespace zvk_studio::packs
