#pragma once
// The music router: turns the match after each simulation tick into the
// music events of that tick, judged for team 0. The director's `route`
// filters them before posting.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_sim/world.hpp"

namespace zvk_game::audio {

struct MusicRouter {
    std::uint64_t seen = 0;
    std::uint64_t last_attack_ms = 0;
    std::uint8_t last_team0_zone = 0;
    bool zone_valid = false;
    std::uint8_t zone = 0;
    bool finished_reported = false;

    // Once per simulation tick, after the step.
    std::vector<std::uint64_t> tick(const zvk_sim::world::Match& match);
};

// "BR", "KH", "chal" or "Intl" for a stadium name.
std::string match_score(std::string_view stadium);

}  // namespace zvk_game::audio
