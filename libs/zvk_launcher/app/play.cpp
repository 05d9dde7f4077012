/*
 * Looks up the save, copies it into the library and then starts the game, in that order, so that
 * the copy holds the save as it was before this run could change it.
 */
#include "zvk_launcher/app/play.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

#include "zvk_launcher/launch/launch.hpp"
#include "zvk_launcher/saves/save.hpp"

namespace zvk_launcher::app {
namespace fs = std::filesystem;

Result<launch::Child> start_game(const std::optional<fs::path>& library, saves::Clock::time_point now) {
    auto save = saves::save_path();
    std::error_code error;
    // A path that is no regular file, or cannot be examined, counts as no save. The overload with
    // `error` reports through it instead of throwing.
    if (save && !fs::is_regular_file(*save, error)) save.reset();
    if (!library) return failure("no library folder");
    if (save) {
        if (auto copy = saves::back_up(*save, *library / "backups", true, now); !copy)
            std::fputs(fmt::format("backup before playing: {}\n", copy.error().text()).c_str(), stderr);
    }
    return launch::play(*library / "profile.ron", *library / "logs" / "game.log");
}

}  // namespace zvk_launcher::app
