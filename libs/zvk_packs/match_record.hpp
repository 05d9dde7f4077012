#pragma once
// The match log's record: "matches.ron" in the pack library folder holds
// one compact record per line. The game writes the lines; the launcher
// reads them back.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "zvk_core/result.hpp"
#include "zvk_packs/save_rules.hpp"

namespace zvk_packs {

struct MatchRecord {
    std::string when;  // UTC, "2026-12-18 07:05:09"
    std::string stadium;
    std::pair<std::string, std::string> teams;
    std::pair<std::int64_t, std::int64_t> score;
    std::string kind;
    Rules rules;  // bottom pack first
    bool operator==(const MatchRecord&) const = default;
};

// The time's whole seconds in UTC as "YYYY-MM-DD hh{sep}mm{sep}ss" (the
// proleptic Gregorian date); a time before 1970 is its first second.
std::string utc_text(std::chrono::system_clock::time_point time, char time_separator);

// `utc_text` with colons.
std::string when_text(std::chrono::system_clock::time_point time);

// One line of compact text with its line end.
zvk_core::Result<std::string, std::string> match_line(const MatchRecord& record);

// One line read back: a record named "Match" or unnamed with all six
// fields (others are ignored). The error is the reader's, with its place.
zvk_core::Result<MatchRecord, std::string> parse_match(std::string_view line);

}  // namespace zvk_packs
