#pragma once
// Challenge mode: a timed exercise played on an ordinary match. The owner
// builds the match from a challenge description, keeps one `Challenge`
// beside it, starts it once, steps the match only while the phase is
// `Countdown` or `Running`, then calls `tick` and acts on its events. The
// challenge writes back into the match only through match fields; nothing
// of it is in the match's state text.
//
// Concurrency: the owner calls `start` and `tick` on the match's thread,
// after `Match::step` and before anything else reads the match.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_sim/vec.hpp"

namespace zvk_sim::world {
struct Match;
}

namespace zvk_sim::text {
class Writer;
}

namespace zvk_sim::challenge {

enum class Phase : std::uint8_t { Waiting, Countdown, Running, Done, TimedOut };

const char* name(Phase phase);

// One challenge event: a variant number and the fields its variant uses;
// the others stay zero, so equality compares variant and payload.
struct Event {
    enum class Kind : std::uint32_t { Countdown, Warning, RingGreen, RingFail, RingsBorn, TargetHit, Pass, Done, TimedOut };

    Kind kind = Kind::Countdown;
    std::int32_t seconds = 0;  // Countdown: seconds left, 0 at the start of play
    Index index = 0;           // RingGreen, RingFail: the ring; TargetHit: the target
    std::uint32_t count = 0;   // Pass: the attempt number
    std::uint32_t outcome = 0; // Pass: 3 full success, 2 partial, 1 failure

    static Event countdown(std::int32_t seconds) { return {Kind::Countdown, seconds}; }
    static Event warning() { return {Kind::Warning}; }
    static Event ring_green(Index ring) { return {Kind::RingGreen, 0, ring}; }
    static Event ring_fail(Index ring) { return {Kind::RingFail, 0, ring}; }
    static Event rings_born() { return {Kind::RingsBorn}; }
    static Event target_hit(Index target) { return {Kind::TargetHit, 0, target}; }
    static Event pass(std::uint32_t count, std::uint32_t outcome) { return {Kind::Pass, 0, 0, count, outcome}; }
    static Event done() { return {Kind::Done}; }
    static Event timed_out() { return {Kind::TimedOut}; }

    static bool slice_contains(std::span<const Event> events, const Event& event);

    bool operator==(const Event&) const = default;
};

// The record text form: "Countdown(3)", "Warning", "Pass { count: 0, outcome: 3 }".
void put(text::Writer& w, const Event& event);
std::string text(const Event& event);

// Kind 1: turns the formations toward the player's bearing once he leaves
// the central ellipse.
struct Steer {
    Vec3 dir{1, 0, 0};
    double rate = 0;

    void tick(const Vec3& pos);
};

inline constexpr std::array<double, 4> green_colour{0.5, 1.0, 0.375, 0.5};
inline constexpr std::array<double, 4> yellow_colour{1.375, 1.0, 0.0, 0.5};
inline constexpr std::array<double, 4> red_colour{1.9, 0.25, 0.225, 0.5};

// Kind 4: the five targets before `offset` is added.
inline constexpr std::array<Vec3, 5> targets{{{16, 22, -8}, {106, 35, 4}, {40, 24, 22}, {-47, 20, 16}, {-98, 8, -44}}};

// The clock limit in ticks and the `count` that ends the challenge (none
// for kinds outside 1 to 6).
std::int32_t limit(std::int32_t kind);
std::optional<std::uint32_t> target(std::int32_t kind);

struct Challenge {
    std::optional<Index> aimed;
    std::optional<Index> nearest;
    Vec3 offset{};
    std::array<bool, 5> hits{};
    bool was_flying = false;
    bool struck = false;
    std::array<Vec3, 2> rings{};
    Index green = 0;
    double held = 0;
    std::array<std::array<double, 4>, 2> colours{green_colour, yellow_colour};
    std::array<std::array<double, 4>, 2> colour_targets{green_colour, yellow_colour};
    std::array<double, 2> sizes{1, 1};
    std::array<double, 2> size_targets{1, 1};
    std::array<double, 2> size_steps{0.1, 0.1};
    double pulse = 1.0;
    std::uint32_t greens = 0;
    std::uint32_t yellows = 0;
    std::uint32_t misses = 0;
    std::uint32_t plain_goals = 0;
    std::uint32_t spare = 0;
    std::uint32_t wild_throws = 0;
    std::uint32_t ring_state = 0;
    std::uint32_t passed_by = 0;
    bool holding = true;
    double step_rd = 0.1;
    double step_gd = 0.1;
    double step_yd = 0.1;
    double step_yu = 0.1;
    double step_gu = 0.1;
    Steer steer;
    Index seen = 0;
    std::int32_t kind = 0;
    std::int32_t ticks = 0;
    std::uint32_t count = 0;
    bool endless = false;
    Phase phase = Phase::Waiting;

    explicit Challenge(std::int32_t kind) : kind(kind) {}

    // Begins the countdown, once; kind 3 also starts the seeker race.
    void start(world::Match& m);
    // One owner tick; the events in the order pushed.
    std::vector<Event> tick(world::Match& m);
    // The clock in seconds, never negative.
    float time() const;

    // The kind 1 and kind 4 steps, pushing into the tick's list.
    void passing(world::Match& m, std::vector<Event>& events);
    void beaters(world::Match& m, std::vector<Event>& events);

private:
    void scan(world::Match& m, std::vector<Event>& events);
    void count_attempt() {
        if (!endless) ++count;
    }
};

}  // namespace zvk_sim::challenge
