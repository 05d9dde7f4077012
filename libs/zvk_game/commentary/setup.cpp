/*
 * Works out the numbers and names that a match's commentary depends on. `match_setup` looks up the
 * cutscene row and hands it to `setup`, which also works without tables or a row and then leaves
 * the cast empty and the referee unlisted. Folder names become numbers by their place in fixed
 * lists, so the order of those lists is part of the result. `pair` is worked out from the finished
 * Setup, and `commentators` turns it into codes.
 */
#include "zvk_game/commentary/setup.hpp"

#include <array>

#include "zvk_core/text.hpp"

namespace zvk_game::commentary {
namespace {

template <std::size_t N>
std::uint32_t index_of(std::string_view folder, const std::array<std::string_view, N>& names) {
    // Only the folder is lowered, so the names in the lists must be lower case. "Pelgr" gives 2,
    // and 0 is left for a name not found.
    const std::string key = zvk_core::ascii_lower(folder);
    for (std::size_t i = 0; i < N; ++i)
        if (key == names[i]) return static_cast<std::uint32_t>(i + 1);
    return 0;
}

}  // namespace

std::uint32_t team_code(std::string_view folder) {
    static constexpr std::array<std::string_view, 13> kTeams{"carrow", "pelgr",  "dunwhis", "vask",   "spain",
                                                             "england", "germany", "france", "usa",    "japan",
                                                             "nordic",  "aus",     "bulgaria"};
    return index_of(folder, kTeams);
}

// Codes 2 and 3 have their bits crossed; from 4 on the bit follows the code, 4 giving 8 and 13
// giving 4096. Any other code gives no bit.
std::uint32_t team_bit(std::uint32_t code) {
    switch (code) {
    case 1: return 1;
    case 2: return 4;
    case 3: return 2;
    default: return code >= 4 && code <= 13 ? 1u << (code - 1) : 0;
    }
}

std::uint32_t stadium_number(std::string_view folder) {
    // Shares number 1 with "brk_sum", the first name of the list.
    if (zvk_core::eq_ignore_ascii_case(folder, "brk_win")) return 1;
    static constexpr std::array<std::string_view, 11> kStadiums{"brk_sum", "spain",  "england", "germany",
                                                                "france",  "usa",    "japan",   "nordic",
                                                                "aus",     "bulgaria", "skyhop"};
    return index_of(folder, kStadiums);
}

std::uint32_t Setup::pair() const {
    // The ground is tested first, so the cast counts only away from the home stadiums.
    if (home_ground()) return 2;
    if (cast && zvk_core::eq_ignore_ascii_case(*cast, "tovin")) return 3;
    if (cast && zvk_core::eq_ignore_ascii_case(*cast, "harnemy")) return 4;
    return 5;
}

std::pair<std::string_view, std::string_view> commentators(std::uint32_t pair) {
    switch (pair) {
    case 2: return {"QZ", "XJ"};
    case 3: return {"ZQ", "VX"};
    case 4: return {"ZQ", "JZ"};
    default: return {"ZQ", "XQ"};
    }
}

Setup setup(std::string_view team0, std::string_view team1, std::string_view stadium, const ccs::Tables* tables,
            const ccs::Record* record, std::uint16_t team_flags) {
    static constexpr std::array<std::string_view, 14> kReferees{"AUS", "FRA", "ENG", "GER", "CWR", "DVW", "JPN",
                                                                "NDK", "PGV", "VSK", "USA", "SPA", "BUL", "TMW"};
    Setup s;
    if (record) {
        if (tables) s.cast = tables->model(record->fields[6]);
        const std::string& code = record->fields[4];
        // One past the last index stands for a code that is not in the list; "ENG" would give 2.
        s.code_index = static_cast<std::uint32_t>(kReferees.size());
        if (code.size() <= 15)
            for (std::size_t i = 0; i < kReferees.size(); ++i)
                if (zvk_core::eq_ignore_ascii_case(code, kReferees[i])) {
                    s.listed = true;
                    s.code_index = static_cast<std::uint32_t>(i);
                    break;
                }
    } else {
        s.code_index = static_cast<std::uint32_t>(kReferees.size());
    }
    s.home = team_code(team0);
    s.away = team_code(team1);
    s.stadium = stadium_number(stadium);
    s.team_flags = team_flags;
    return s;
}

Setup match_setup(const zvk_assets::vfs::Vfs& vfs, std::string_view team0, std::string_view team1,
                  std::string_view stadium, std::uint16_t team_flags) {
    const auto tables = ccs::Tables::load(vfs);
    // Points into `tables`, which therefore has to live until `setup` returns; the Setup keeps its
    // own string.
    const ccs::Record* record = nullptr;
    if (tables)
        if (const auto found = tables->find("E", ccs::team_code(team0), ccs::team_code(team1),
                                            ccs::location_of_folder(stadium)))
            record = &tables->records[*found];
    return setup(team0, team1, stadium, tables ? &*tables : nullptr, record, team_flags);
}

}  // namespace zvk_game::commentary
