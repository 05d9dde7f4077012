#pragma once
// The match records the game appends to "matches.ron" in the pack library
// folder, read back newest first.

#include <cstddef>
#include <filesystem>
#include <vector>

#include "zvk_packs/match_record.hpp"

namespace zvk_launcher::saves {

// One line of the log, as the game writes it.
using Played = zvk_packs::MatchRecord;

// The newest `limit` records, newest first; lines that do not read are
// skipped; empty when the file is missing or unreadable.
std::vector<Played> recent_matches(const std::filesystem::path& records, std::size_t limit);

}  // namespace zvk_launcher::saves
