#pragma once
// A match whose state the test writes by hand, for the readers of a match
// after its step (music router, match sounds): scores, ball holder, side in
// possession, ball position, tick, the finished flag, the seeker race's
// values, and events appended as a step would.

#include <cstdint>
#include <optional>

#include "zvk_sim/world.hpp"

namespace zvk_testing {

class ScriptedMatch {
public:
    explicit ScriptedMatch(std::uint32_t seed = 1);

    zvk_sim::world::Match& match() { return match_; }
    const zvk_sim::world::Match& operator*() const { return match_; }

    // A chaser of the team, for holder changes.
    zvk_sim::Index player_of(zvk_sim::Index team) const;

    void scores(std::int32_t team0, std::int32_t team1);
    // The holder and, with it, the side in possession; none clears both.
    void holder(std::optional<zvk_sim::Index> team);
    // The side in possession alone (the holder is left as it is).
    void possession(std::optional<zvk_sim::Index> team);
    void ball(double x, double z);
    void at_second(double seconds);
    void advance(std::uint32_t ticks = 1) { match_.tick += ticks; }
    void finish() { match_.finished = true; }

    // A race of two seekers with these progress values and offsets.
    void race(double progress0, double progress1, double offset0 = 0.0, double offset1 = 0.0);
    void boosting(zvk_sim::Index seeker, bool on);
    void no_race() { match_.race.reset(); }

    void event(zvk_sim::world::EventKind kind, std::uint64_t e1 = 0, std::uint64_t e2 = 0, std::uint64_t e3 = 0,
               std::uint8_t sub = 0);
    // A goal as the step reports it: the score rises by 10, then kind 6.
    void goal(zvk_sim::Index team);

private:
    zvk_sim::world::Match match_;
};

}  // namespace zvk_testing
