#pragma once
// What a match commentary is made for: the commentators, the referee's
// country, the teams' and the stadium's numbers, from the match's folder
// names and its crowd-cutscene record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/ccs/tables.hpp"

namespace zvk_game::commentary {

struct Setup {
    std::optional<std::string> cast;  // the record's second commentator model
    bool listed = false;
    std::uint32_t code_index = 0;
    std::uint32_t home = 0;
    std::uint32_t away = 0;
    std::uint32_t stadium = 0;
    std::uint32_t match_number = 0;
    std::uint16_t team_flags = 0;
    bool specials = false;

    // 2 to 5.
    std::uint32_t pair() const;
    // At the two home stadiums several rules read alike.
    bool home_ground() const { return stadium == 1 || stadium == 11; }
};

Setup setup(std::string_view team0, std::string_view team1, std::string_view stadium, const ccs::Tables* tables,
            const ccs::Record* record, std::uint16_t team_flags);

// `setup` over the crowd-cutscene tables of the game data and their row of
// match kind "E" for these teams and stadium, when both are found.
Setup match_setup(const zvk_assets::vfs::Vfs& vfs, std::string_view team0, std::string_view team1,
                  std::string_view stadium, std::uint16_t team_flags);

// The commentary's team number of a folder name; 0 for an unknown team.
std::uint32_t team_code(std::string_view folder);
std::uint32_t team_bit(std::uint32_t code);
std::uint32_t stadium_number(std::string_view folder);

// The two commentator codes of a pair.
std::pair<std::string_view, std::string_view> commentators(std::uint32_t pair);

}  // namespace zvk_game::commentary
