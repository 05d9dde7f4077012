#pragma once
// Backups of the save, each a folder named for the moment it was made in
// the backups folder, holding a copy of the save and of its companion;
// and putting one back. Short file work on the caller's thread; the clock
// is the caller's.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "zvk_launcher/error.hpp"

namespace zvk_launcher::saves {

using Clock = std::chrono::system_clock;

// UTC "2024-05-01 12-00-00"; a moment before 1970 gives its first second.
std::string stamp(Clock::time_point time);

struct Backup {
    std::filesystem::path save;  // the save copy inside the backup folder
    std::string name;            // the folder's name without " before playing"
    bool automatic = false;      // made before playing
    bool operator==(const Backup&) const = default;
};

// Copies the save (and its companion, when there is one) into
// backups/stamp[ before playing]/save name; an automatic one then prunes
// the automatic backups to the five newest. The copy's path, or a file
// error of the backups folder or the save.
Result<std::filesystem::path> back_up(const std::filesystem::path& save, const std::filesystem::path& backups,
                                      bool before_playing, Clock::time_point now);

// The folders that hold a save copy, newest first; empty when the folder
// is missing or unreadable.
std::vector<Backup> backups(const std::filesystem::path& backups);

// Puts a backup's copy over the save after a player's backup of the
// current save, the companion following the copy (deleted when the
// backup has none). A copy that does not parse changes nothing. The save
// and its companion are each replaced whole or not at all.
Result<void> restore(const std::filesystem::path& copy, const std::filesystem::path& save,
                     const std::filesystem::path& backups, Clock::time_point now);

}  // namespace zvk_launcher::saves
