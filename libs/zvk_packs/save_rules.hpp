#pragma once
// The gameplay packs (packs that change the rules) that a match or a save
// has played with, as (pack id, pack version) pairs, and the save-rules
// file that keeps them beside a save file. The game writes it; the
// launcher reads it and copies it with the save.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_packs {

using Rules = std::vector<std::pair<std::string, std::string>>;

// The save file's name with ".remaster.ron" added.
std::filesystem::path rules_path(const std::filesystem::path& card_file);

// A "SaveRules" record; a text without a `rules` field holds none. The
// error is the reader's, with its place.
zvk_core::Result<Rules, std::string> parse_rules(std::string_view text);
// Pretty text with a line end after it.
zvk_core::Result<std::string, std::string> rules_text(const Rules& rules);

// The rules file's list; empty when it is missing or does not read.
Rules read_rules(const std::filesystem::path& card_file);

}  // namespace zvk_packs
