#pragma once
// The gameplay packs (packs that change the rules) that a match or a save
// has played with, as (pack id, pack version) pairs, and the save-rules
// file that keeps them beside the card file.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_packs/save_rules.hpp"
#include "zvk_packs/stack.hpp"

namespace zvk_game::record {

using zvk_packs::Rules;

// The stack's gameplay packs, bottom pack first.
Rules rules_of(const zvk_packs::Stack& stack);

// The rules file's path, reader and writer, shared with the launcher.
using zvk_packs::parse_rules;
using zvk_packs::read_rules;
using zvk_packs::rules_path;
using zvk_packs::rules_text;

}  // namespace zvk_game::record
