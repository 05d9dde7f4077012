/*
 * Turns what changed in a match since the last tick into numbered music events. New match events
 * come first, then a change of ball zone, then the end of the match, all in one list. The router
 * remembers how far it has read and the last zones seen, so each match needs its own router and
 * one call per tick.
 */
#include "zvk_game/audio/router.hpp"

#include "zvk_core/text.hpp"
#include "zvk_game/audio/zone.hpp"

namespace zvk_game::audio {

namespace {

using zvk_sim::world::EventKind;

bool starts_with(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && zvk_core::eq_ignore_ascii_case(name.substr(0, prefix.size()), prefix);
}

}  // namespace

std::vector<std::uint64_t> MusicRouter::tick(const zvk_sim::world::Match& match) {
    std::vector<std::uint64_t> out;
    // Scores already include this tick's goals, so a goal that levels the match is not judged as
    // trailing.
    const std::int32_t a = match.teams[0].score;
    const std::int32_t b = match.teams[1].score;
    const auto& events = match.events;
    // Starts at the end if the event list is shorter than what was already read.
    for (std::size_t i = seen < events.size() ? static_cast<std::size_t>(seen) : events.size(); i < events.size(); ++i) {
        const auto& e = events[i];
        switch (e.kind) {
            case EventKind::Goal:
                if (a < b) out.push_back(e.a == 0 ? 5 : 1);
                else out.push_back(6);
                break;
            case EventKind::UberMove: out.push_back(10); break;
            case EventKind::PowerFull: out.push_back(7); break;
            case EventKind::SeekerRace:
                if ((e.a & 0xFF) == 2) out.push_back(13);
                break;
            default: break;
        }
    }
    seen = events.size();

    const std::uint8_t d = ball_zone(match);
    if (!zone_valid || d != zone) {
        zone_valid = true;
        zone = d;
        if (match.last_team == 0u) {
            if (d == 1) {
                // At 24 ticks a second, tick 336 is 14000 ms.
                const std::uint64_t now = std::uint64_t{match.tick} * 1000 / 24;
                const std::uint64_t gap = now < last_attack_ms ? 0 : now - last_attack_ms;
                // After an attack at 5000 ms, one at 14000 has a gap of 9000 and posts 4; one at
                // 40000 then posts 3.
                if (gap > 8000) out.push_back(gap < 20000 ? 4 : 3);
                last_attack_ms = now;
                last_team0_zone = 1;
            } else {
                if (last_team0_zone == 1) out.push_back(a < b ? 5 : 6);
                last_team0_zone = d;
            }
        }
    }

    if (match.finished && !finished_reported) {
        finished_reported = true;
        out.push_back(a >= b ? 12 : 11);
    }
    return out;
}

// Only the start of the name counts, in any letter case.
std::string match_score(std::string_view stadium) {
    if (starts_with(stadium, "brk")) return "BR";
    if (starts_with(stadium, "kh") || starts_with(stadium, "skyhop")) return "KH";
    if (starts_with(stadium, "chal")) return "chal";
    return "Intl";
}

}  // namespace zvk_game::audio
