#pragma once
// The check of the player's copy of the old game: which required entries
// it lacks, which edition it is and what differs from it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zvk_launcher/error.hpp"
#include "zvk_launcher/setup/edition.hpp"
#include "zvk_launcher/setup/progress.hpp"

namespace zvk_launcher::setup {

// The top-level entries without which a folder is not the game's.
inline constexpr const char* kRequiredEntries[] = {"Audio", "frontend", "language", "match", "movies",
                                                    "root", "stadium", "teams", "datastr.ccd", "language.ccd"};

struct GameCheck {
    std::filesystem::path folder;  // as given
    std::vector<std::string> absent;  // required entries not found; when any, the rest stays empty
    std::vector<std::string> speech;  // speech language folders as spelled on disk
    std::vector<std::string> changed;
    std::vector<std::string> missing;
    std::vector<std::string> extra;
    std::optional<std::string> edition;  // the matched edition's id
    std::string edition_name;
    std::uint64_t matching = 0;
    std::uint64_t bytes = 0;
    bool verified = false;

    std::string summary() const;
    // The folder name of the import: the edition's id, or "custom".
    std::string folder_name() const;
};

// Hashes the folder (when it has the required entries) and scores it
// against each edition; the best wins, the later one on a tie. Fails only
// on a file that does not read, or with "stopped".
Result<GameCheck> check_game(const std::filesystem::path& folder, Progress& progress,
                             const std::vector<Edition>& editions);
Result<GameCheck> check_game(const std::filesystem::path& folder, Progress& progress);

}  // namespace zvk_launcher::setup
