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

namespace zvk_game::record {

struct MatchRecord {
    std::string when;  // UTC, "2026-12-18 07:05:09"
    std::string stadium;
    std::pair<std::string, std::string> teams;
    std::pair<std::int64_t, std::int64_t> score;
    std::string kind;
    Rules rules;  // bottom pack first
    bool operator==(const MatchRecord&) const = default;
};

// The log in the pack library folder; none without one.
std::optional<std::filesystem::path> match_log_path();

// The time's whole seconds in UTC; a time before 1970 is its first second.
std::string when_text(std::chrono::system_clock::time_point time);

// One line of compact text with its line end.
zvk_core::Result<std::string, std::string> match_line(const MatchRecord& record);

// Makes the log's folders and appends the record's line in one write. The
// error is "{path}: {system text}".
zvk_core::Result<void, std::string> append_match(const std::filesystem::path& log, const MatchRecord& record);

// The record of now and the current pack stack's rules, appended.
zvk_core::Result<void, std::string> log_match(const std::filesystem::path& log, std::string_view stadium,
                                              std::string_view team1, std::string_view team2, std::int64_t score1,
                                              std::int64_t score2, std::string_view kind);

}  // namespace zvk_game::record
