#pragma once
// The match window's clock: real time gathered into an accumulator and
// spent in ticks of 1/24 s, at most three a frame, so that a stalled frame
// never bursts into catch-up ticks. Instants are passed in, so that tests
// choose them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace zvk_game::play {

using Clock = std::chrono::steady_clock;
// Where the window reads the time; tests give their own.
using Now = std::function<Clock::time_point()>;

inline constexpr Clock::duration tick_length = std::chrono::nanoseconds(41'666'666);
inline constexpr std::uint32_t max_ticks_per_frame = 3;

struct TickClock {
    Clock::time_point last{};
    Clock::duration accumulator{};

    // Loading or any other pause of the loop does not count.
    void reset(Clock::time_point now);
    // Time since the last update joins the accumulator unless paused; time
    // spent paused is dropped either way.
    void update(Clock::time_point now, bool paused);
    // How many ticks this frame runs (at most three), taken out of the
    // accumulator; what the cap leaves of a whole tick or more is dropped.
    std::uint32_t take(Clock::duration length = tick_length);
    // The fraction of the next tick already gathered, not clamped.
    float alpha() const;
};

// When a run of `seconds` from `now` ends: none for a time of 0 or less
// (or NaN), and none for a time beyond what the clock can hold.
std::optional<Clock::time_point> quit_deadline(Clock::time_point now, double seconds);

// The headless run's ticks: `time` × 24 (saturated) when above 0, else 240.
std::uint32_t headless_ticks(double time);

}  // namespace zvk_game::play
