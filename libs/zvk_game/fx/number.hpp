#pragma once
// The one forgiving number rule of the effect texts: quotes at both ends
// dropped, then the longest leading part that is a whole float in Rust's
// grammar; no such part (or no word) is 0.

#include <optional>
#include <string_view>

namespace zvk_game::fx {

float lenient(std::optional<std::string_view> word);

// Every double quote at both ends removed.
std::string_view trim_quotes(std::string_view text);

}  // namespace zvk_game::fx
