/*
 * Fixed table lookups that turn a match's numbers and team codes into short names, card bits and
 * cutscene names, with a default or none for input outside each table.
 */
#include "zvk_game/fematch/codes.hpp"

#include <array>

#include "zvk_core/text.hpp"

namespace zvk_game::fematch {

std::string_view stadium_code(std::optional<std::uint32_t> value) {
    static constexpr std::array<std::string_view, 26> kCodes{
        "BKZ", "BKX", "XXX", "BKZ", "XXX", "BKX", "XXX", "BKZ", "XXX", "ENG", "XXX", "USA", "XXX",
        "JPN", "XXX", "GER", "XXX", "FRA", "XXX", "AUS", "XXX", "NDK", "XXX", "SPA", "XXX", "BUL"};
    // The table starts at value 2: 11 reads entry 9, "ENG", and 27 the last, "BUL".
    if (!value || *value < 2 || *value - 2 >= kCodes.size()) return "XXX";
    return kCodes[*value - 2];
}

std::string_view match_code(std::optional<std::uint32_t> value) {
    // Higher bits are ignored, so 0x103 gives "E"; a missing value counts as 0 and gives "H".
    switch (value.value_or(0) & 0xFF) {
        case 2: return "P";
        case 3: return "E";
        case 4: return "W";
        case 5: return "Q";
        default: return "H";
    }
}

std::optional<CardBits> uber_cards(std::string_view code) {
    // "ZOZ" closes the table and has no card.
    static constexpr std::array<std::string_view, 13> kTeams{"AUS", "FRA", "ENG", "GER", "CWR", "DVW", "JPN",
                                                            "NDK", "PGV", "VSK", "USA", "SPA", "BUL"};
    // Parallel to `kTeams`, so the order of both must change together: "GER" at 3 gives element 5.
    static constexpr std::array<std::uint32_t, 13> kElements{11, 6, 9, 5, 2, 0, 8, 12, 1, 3, 7, 10, 13};
    if (code.size() > 15) return std::nullopt;
    for (std::size_t p = 0; p < kTeams.size(); ++p)
        if (zvk_core::eq_ignore_ascii_case(code, kTeams[p])) {
            // These positions are CWR, DVW, PGV and VSK; reordering `kTeams` would break the test.
            const bool house = p == 4 || p == 5 || p == 8 || p == 9;
            return CardBits{kElements[p], static_cast<std::uint16_t>(house ? 0x1C0 : 0x1C)};
        }
    return std::nullopt;
}

std::optional<std::string_view> challenge_intro(std::int32_t kind) {
    static constexpr std::array<std::string_view, 6> kIntros{"chpass", "chtavik", "chseek",
                                                             "chbeat", "chtavik", "chcomb"};
    if (kind < 1 || kind > 6) return std::nullopt;
    return kIntros[static_cast<std::size_t>(kind - 1)];
}

}  // namespace zvk_game::fematch
