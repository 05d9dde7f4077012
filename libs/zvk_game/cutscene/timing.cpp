/*
 * Turns cutscene seconds into wall seconds by adding each slow-motion segment's extra time, and
 * back by bisection on that same sum. `events_between` takes its window in wall time, maps both
 * ends back and compares them with the events' own times. Nothing is kept between calls.
 */
#include "zvk_game/cutscene/timing.hpp"

#include <algorithm>
#include <cmath>

namespace zvk_game::cutscene {

bool usable(const Segment& s) {
    return std::isfinite(s.rate) && s.rate > 0 && std::isfinite(1 / s.rate) && std::isfinite(s.start);
}

double wall_time(std::span<const Segment> segments, double c) {
    double wall = c;
    for (const Segment& s : segments) {
        if (!usable(s)) continue;
        const double end = std::isnan(s.end) ? c : std::min(c, s.end);
        const double span = end - s.start;
        // Only a positive span adds: 0 × a large stretch must stay 0.
        if (span > 0) wall += (1 / s.rate - 1) * span;
    }
    return wall;
}

double cutscene_time(std::span<const Segment> segments, double length, double t) {
    double lo = 0;
    // Slow motion keeps the answer at or below `t`; rates above 1 can take it past `t`, which is
    // why the length counts too. A `t` that is not a number fails the comparison below each time
    // and sinks to about 0.
    double hi = std::isfinite(t) ? std::max(length, t) + 1 : length + 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        if (t > wall_time(segments, mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return (lo + hi) / 2;
}

std::vector<const CsEvent*> events_between(std::span<const CsEvent> events, std::span<const Segment> segments,
                                           double length, double from, double to) {
    const double cf = cutscene_time(segments, length, from);
    const double ct = cutscene_time(segments, length, to);
    std::vector<const CsEvent*> due;
    for (const CsEvent& e : events) {
        // The window is open at its start, so adjoining windows do not give an event twice. For a
        // negative `from`, `cf` is still a hair above 0, so an event at 0 needs the second test.
        if (e.time <= ct && (e.time > cf || (from < 0 && e.time <= 0))) due.push_back(&e);
    }
    return due;
}

}  // namespace zvk_game::cutscene
