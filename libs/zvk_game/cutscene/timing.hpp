#pragma once
// The cutscene's two clocks. Clips and triggers run in cutscene seconds;
// slow-motion segments stretch them into wall seconds, the time callers
// keep. Pure functions over the segment list.

#include <span>
#include <string>
#include <vector>

namespace zvk_game::cutscene {

// Cutscene time from `start` to `end` plays at `rate` times normal speed.
struct Segment {
    double start = 0;
    double end = 0;
    double rate = 1;

    bool operator==(const Segment&) const = default;
};

// A timed event of one actor's clip.
struct CsEvent {
    std::string actor;  // the CHARACTER of the ROLE block whose clip carries it
    std::string name;   // the trigger's name
    double time = 0;    // cutscene seconds

    bool operator==(const CsEvent&) const = default;
};

// False for a segment that would make wall time not a number or run it
// backwards: its rate is not a finite number above 0 (or stretches past
// the range of doubles), or its start is not finite.
bool usable(const Segment& segment);

// The wall time of cutscene time `c`; unusable segments are skipped.
double wall_time(std::span<const Segment> segments, double c);

// The cutscene time of wall time `t`, never below 0: 60 halvings of
// [0, max(length, t) + 1].
double cutscene_time(std::span<const Segment> segments, double length, double t);

// The events (sorted by time) whose time falls in the window of the two
// wall times; a `from` below 0 also takes those at time 0 and before.
std::vector<const CsEvent*> events_between(std::span<const CsEvent> events, std::span<const Segment> segments,
                                           double length, double from, double to);

}  // namespace zvk_game::cutscene
