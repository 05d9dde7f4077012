/*
 * Turns real time into whole simulation ticks, and run lengths into instants or tick counts. A
 * loop calls update with the current instant, then take for the ticks to run, then alpha for the
 * remainder. reset comes before the first update, since a default last would add the clock's whole
 * reading to the accumulator.
 */
#include "zvk_game/play/clock.hpp"

#include <type_traits>

#include "zvk_core/cast.hpp"

namespace zvk_game::play {

void TickClock::reset(Clock::time_point now) {
    last = now;
    accumulator = Clock::duration::zero();
}

void TickClock::update(Clock::time_point now, bool paused) {
    if (!paused) accumulator += now - last;
    last = now;
}

std::uint32_t TickClock::take(Clock::duration length) {
    std::uint32_t ticks = 0;
    while (accumulator >= length && ticks < max_ticks_per_frame) {
        accumulator -= length;
        ++ticks;
    }
    // After a 200 ms stall three ticks use about 125 ms; the 75 ms left is still over a tick, so
    // all of it goes.
    if (accumulator >= length) accumulator = Clock::duration::zero();
    return ticks;
}

float TickClock::alpha() const {
    return static_cast<float>(std::chrono::duration<double>(accumulator).count() / 0.041666666);
}

std::optional<Clock::time_point> quit_deadline(Clock::time_point now, double seconds) {
    if (!(seconds > 0.0)) return std::nullopt;
    using Nanos = std::chrono::nanoseconds;
    static_assert(std::is_same_v<Clock::duration, Nanos>);
    // Saturated first, so that inf and 1e300 come out as "never" rather
    // than as an overflowed instant.
    const auto nanos = zvk_core::saturating_cast<Nanos::rep>(seconds * 1e9);
    const Nanos room = Clock::time_point::max() - now;
    // Comparing with the room left, before adding, avoids signed overflow.
    if (nanos >= room.count()) return std::nullopt;
    return now + Nanos(nanos);
}

std::uint32_t headless_ticks(double time) {
    if (!(time > 0.0)) return 240;
    return zvk_core::saturating_cast<std::uint32_t>(time * 24.0);
}

}  // namespace zvk_game::play
