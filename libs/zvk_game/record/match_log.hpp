#pragma once
// The match log: "matches.ron" in the pack library folder, one compact
// "Match" record per line, only ever appended to. Several running games may
// append to one log; each line goes out in one appending write.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zvk_core/result.hpp"
#include "zvk_game/record/rules.hpp"
#include "zvk_packs/match_record.hpp"

namespace zvk_game::record {

// The record, its line and its time text, shared with the launcher.
using zvk_packs::match_line;
using zvk_packs::MatchRecord;
using zvk_packs::when_text;

// The log in the pack library folder; none without one.
std::optional<std::filesystem::path> match_log_path();

// Makes the log's folders and appends the record's line in one write. The
// error is "{path}: {system text}".
zvk_core::Result<void, std::string> append_match(const std::filesystem::path& log, const MatchRecord& record);

// The record of now and the current pack stack's rules, appended.
zvk_core::Result<void, std::string> log_match(const std::filesystem::path& log, std::string_view stadium,
                                              std::string_view team1, std::string_view team2, std::int64_t score1,
                                              std::int64_t score2, std::string_view kind);

}  // namespace zvk_game::record
