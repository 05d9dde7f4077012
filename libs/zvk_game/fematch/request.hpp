#pragma once
// One cutscene that a front-end match asks the live game to play.

#include <cstdint>
#include <optional>
#include <string>

#include "zvk_game/cutscene/cutscene.hpp"

namespace zvk_game::fematch {

struct CsRequest {
    // The five placements in order: none; two points; a point and a team;
    // a team and the six hoops' heights (turned, then side on).
    cutscene::Anchor place;
    std::string name;
    std::optional<std::string> role;          // the first extra cast slot
    std::optional<std::string> partner_role;  // the second
    std::uint32_t side = 0;  // the team whose view it takes, named first to the cutscene
    bool operator==(const CsRequest&) const = default;
};

}  // namespace zvk_game::fematch
