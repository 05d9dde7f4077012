#pragma once
// The short codes a front-end match is known by: its stadium's, its match
// kind's, and which collected cards unlock a team's special move.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zvk_game::fematch {

// The location code of a "StadiumLoadSet" value; "XXX" for none.
std::string_view stadium_code(std::optional<std::uint32_t> value);

// "P", "E", "W" or "Q" by the low byte of "MatchType" (2 to 5), else "H".
std::string_view match_code(std::optional<std::uint32_t> value);

// The "SkyhoopCards" element and the bits in it that unlock the special
// move of a team code; none for a code outside the table.
struct CardBits {
    std::uint32_t element = 0;
    std::uint16_t bits = 0;
    bool operator==(const CardBits&) const = default;
};
std::optional<CardBits> uber_cards(std::string_view code);

// The challenge's briefing cutscene by kind.
std::optional<std::string_view> challenge_intro(std::int32_t kind);

}  // namespace zvk_game::fematch
