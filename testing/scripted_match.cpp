/*
 * Sets up a match with its events, holder, possession and race emptied, then lets a test overwrite
 * single values of it. The setters write straight to match_ and run no step, so nothing else in
 * the match follows from them. An event carries the tick that stands when it is appended, so the
 * clock has to be set before event() or goal().
 */
#include "testing/scripted_match.hpp"

#include <cmath>

#include "zvk_sim/console.hpp"

namespace zvk_testing {

namespace {

zvk_sim::world::Match stock_match(std::uint32_t seed) {
    const zvk_sim::console::Console console;
    zvk_sim::world::Match m(console, seed);
    m.events.clear();
    m.holder.reset();
    m.last_team.reset();
    m.ball_pos = {0.0, 0.0, 0.0};
    m.pitch_scale = 1.0;
    m.tick = 0;
    m.race.reset();
    for (auto& t : m.teams) t.human = false;
    return m;
}

}  // namespace

ScriptedMatch::ScriptedMatch(std::uint32_t seed) : match_(stock_match(seed)) {}

zvk_sim::Index ScriptedMatch::player_of(zvk_sim::Index team) const { return match_.teams[team & 1].chasers[0]; }

void ScriptedMatch::scores(std::int32_t team0, std::int32_t team1) {
    match_.teams[0].score = team0;
    match_.teams[1].score = team1;
}

void ScriptedMatch::holder(std::optional<zvk_sim::Index> team) {
    if (!team) {
        match_.holder.reset();
        match_.last_team.reset();
        return;
    }
    match_.holder = player_of(*team);
    match_.last_team = *team;
}

void ScriptedMatch::possession(std::optional<zvk_sim::Index> team) { match_.last_team = team; }

void ScriptedMatch::ball(double x, double z) { match_.ball_pos = {x, 0.0, z}; }

// A second is 24 ticks, rounded to the nearest: 2.52 seconds is 60.48 and gives tick 60.
void ScriptedMatch::at_second(double seconds) { match_.tick = static_cast<std::uint32_t>(std::lround(seconds * 24.0)); }

void ScriptedMatch::race(double progress0, double progress1, double offset0, double offset1) {
    // A race already under way keeps its other values, such as the boosting flags.
    if (!match_.race) match_.race.emplace();
    match_.race->seekers[0].param = progress0;
    match_.race->seekers[1].param = progress1;
    match_.race->seekers[0].offset = offset0;
    match_.race->seekers[1].offset = offset1;
}

void ScriptedMatch::boosting(zvk_sim::Index seeker, bool on) {
    // The race has to exist before its seekers are touched; a new one starts with both at progress
    // 0.
    if (!match_.race) race(0.0, 0.0);
    match_.race->seekers[seeker & 1].boosting = on;
}

void ScriptedMatch::event(zvk_sim::world::EventKind kind, std::uint64_t e1, std::uint64_t e2, std::uint64_t e3,
                          std::uint8_t sub) {
    zvk_sim::world::Event e;
    e.kind = kind;
    e.tick = match_.tick;
    e.sub = sub;
    e.a = e1;
    e.b = e2;
    e.c = e3;
    match_.events.push_back(e);
}

void ScriptedMatch::goal(zvk_sim::Index team) {
    match_.teams[team & 1].score += 10;
    event(zvk_sim::world::EventKind::Goal, team);
}

}  // namespace zvk_testing
