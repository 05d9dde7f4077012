#pragma once
// What pressing Play does before the window keeps the child: an automatic
// backup of the save, then the whole game started. Runs on the window's
// thread; the window object keeps the child and shows the error.

#include <filesystem>
#include <optional>

#include "zvk_launcher/error.hpp"
#include "zvk_launcher/launch/child.hpp"
#include "zvk_launcher/saves/backup.hpp"

namespace zvk_launcher::app {

// "no library folder" without one, and no backup. A save that exists is
// first backed up into the library's "backups" as made before playing; a
// backup that fails is told on standard error as "backup before playing:
// {}" and the game starts all the same, on the library's "profile.ron"
// with its output in "logs/game.log".
Result<launch::Child> start_game(const std::optional<std::filesystem::path>& library, saves::Clock::time_point now);

}  // namespace zvk_launcher::app
