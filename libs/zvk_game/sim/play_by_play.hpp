#pragma once
// The play-by-play of a match: one line per event of its list, with the
// running score that goals and a caught Whisket add to.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_sim/world.hpp"

namespace zvk_game::sim {

struct Line {
    std::uint32_t tick = 0;
    std::string word;
    std::string text;
    bool operator==(const Line&) const = default;
};

// "Keeper", "Chaser", "Beater" or "Seeker".
std::string_view role_word(zvk_sim::world::Role role);

// "team {} {}" with the team index and role word.
std::string player_name(const std::vector<zvk_sim::world::Player>& players, std::uint64_t index);

// The lines of a match's events one at a time, in the order of its event
// list, keeping the running score between them.
class PlayByPlay {
public:
    explicit PlayByPlay(const std::vector<zvk_sim::world::Player>& players) : players_(players) {}
    Line line(const zvk_sim::world::Event& event);

private:
    const std::vector<zvk_sim::world::Player>& players_;
    std::array<std::int64_t, 2> score_{};
};

std::vector<Line> play_by_play(const std::vector<zvk_sim::world::Player>& players,
                               const std::vector<zvk_sim::world::Event>& events);

// "{:7.2} s  {}" of a line, without the line feed.
std::string line_text(const Line& line);

}  // namespace zvk_game::sim
