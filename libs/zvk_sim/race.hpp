#pragma once
// The seeker race that ends a match: two seekers fly the trail behind the
// Whisket, jostle, boost and grab for it; the first catch ends the match.
// A seeker follows the human's pad or a computer brain with a mode machine
// that draws from the match's generator in a fixed order. Seeker i is team
// i's; the other is 1 - i.
//
// Concurrency: part of the match state, stepped on the match's thread.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "zvk_sim/console.hpp"
#include "zvk_sim/rng.hpp"
#include "zvk_sim/seeker.hpp"
#include "zvk_sim/spline.hpp"
#include "zvk_sim/vec.hpp"

namespace zvk_sim::race {

// Every rule rounded through f32; the two flags compared with 0 unrounded.
// Console names drop the "SeekerGame." prefix: trail_width is
// "SeekerGame.TrailWidth", ai_max_lead "SeekerGame.AI.MaxLead".
struct RaceRules {
    seeker::SeekerRules seeker;
    double trail_width = 0;
    double frame_look_ahead = 0, ai_frame_look_ahead = 0;
    double heading_helper = 0, ai_heading_helper = 0;
    double velocity_helper = 0, ai_velocity_helper = 0;
    double boost_recharge_sweet_spot_size = 0;
    double start_boost_cost = 0;
    double minimum_boost_level = 0;
    double hit_by_opponent_speed_penlty = 0;
    double ai_initial_speed = 0;
    double ai_max_lead = 0;
    double ai_aggression = 0;
    double ai_defense_refresh = 0;
    double ai_opportunistic_attack = 0;
    double ai_attack_distance = 0;
    double ai_attack_refresh = 0;
    double ai_chase_whisket_refresh = 0;
    double ai_grab_whisket_range = 0;
    double ai_chase_whisket_range = 0;
    double ai_chase_whisket_chance = 0;
    double ai_grab_whisket_chance = 0;
    double ai_grab_whisket_success_rate = 0;
    double ai_near_player_refresh = 0;
    double ai_missed_whisket_recovery = 0;
    double ai_missed_whisket_speed_penalty = 0;
    double ai_keep_near_lead = 0, ai_keep_near_trail = 0;
    double ai_hit_penalty_time = 0;
    double ai_ignore_player_move_penalty = 0;
    double ai_aim_point_speed_boost = 0, ai_aim_point_brake = 0;
    double ai_opponent_boost_leading_penalty = 0, ai_opponent_boost_trailing_penalty = 0;
    double ai_player_overtake_speed_adjust = 0, ai_player_drop_back_speed_adjust = 0;
    double ai_chase_whisket_speed_bonus = 0;
    double ai_lateral_movement_rate = 0;
    double ai_speed_change_rate = 0;
    double ai_hit_speed_penalty = 0;
    double ai_always_chase_whisket_after_time = 0;
    double ai_time_until_boost = 0;
    double ai_minimum_boost = 0;
    double ai_keep_distance = 0;
    double max_yaw = 0;
    double yaw_speed = 0;
    double lateral_vel = 0;
    double input_mod = 0;
    double vel_damping = 0;
    double player_turn_rate = 0;
    double player_heading_bias = 0;
    double grab_whisket_stance_distance = 0;
    bool ai_keep_behind_when_opponent_boost = false;
    bool ai_leave_me_alone = false;

    // Reads the Whisket's rules first; a missing entry or a text reads 0.
    static RaceRules from_console(const console::Console& console);
};

struct Distances {
    double whisket = 0;
    double opponent = 0;
    double lead = 0;
    double lead_change = 0;
    double own = 0;
    double opp = 0;
    bool operator==(const Distances&) const = default;
};

// The human's input, written by the game's match loop before each step.
struct SeekerPad {
    std::array<double, 2> stick{};  // forward and back, sideways
    bool boost_held = false;
    bool boost_pressed = false;
    bool grab_held = false;
    bool operator==(const SeekerPad&) const = default;
};

enum class Mode : std::uint8_t { Pick, Chase, GoForGrab, Grab, Recover, Attack, KeepNear, Lead, Idle };
const char* mode_name(Mode m);

struct Seeker {
    bool ai = false;
    double param = 0;
    Vec3 pos{};
    Vec3 vel{};
    Vec3 heading{};
    double offset = 0;
    Vec3 up{};
    std::int32_t intro = 0;
    Mode mode = Mode::Pick;
    Distances dist;
    bool opp_nearer = false;
    double level = 0;
    double shown = 0;
    bool boosting = false;
    bool wants_boost = false;
    bool more_boost = false;
    double speed = 0;
    double target = 0;
    bool boost_wait = false;
    double boost_wait_t = 0;
    bool grab_allowed = false;
    bool bumped = false;
    bool hit = false;
    double hit_t = 0;
    double defense_t = 0;
    double ignore_t = 0;
    std::array<double, 2> stick{};
    std::int32_t tackle = 0;
    bool tackle_landed = false;
    SeekerPad pad;
    double turn = 0;
    std::int32_t grab = 0;
    bool stance = false;
    bool operator==(const Seeker&) const = default;
};

struct Brain {
    std::int32_t timer = 0;
    double keep_distance = 0;
    bool keep_flag = false;
    double always = 0;
    double last_stick = 0;
    std::int32_t stick_hold = 0;
    std::int32_t grab_ticks = 0;
    bool operator==(const Brain&) const = default;
};

enum class RaceEventKind : std::uint8_t { GrabStart, GrabMissed, Caught, AttackStart, Hit, Bump, Stance };

struct RaceEvent {
    RaceEventKind kind = RaceEventKind::GrabStart;
    bool flag = false;
    Index seeker = 0;  // the hit seeker for Hit; 0 for Bump
    bool operator==(const RaceEvent&) const = default;
};

struct Race {
    std::optional<Index> caught;
    spline::Spline spline;  // non-empty: the match starts no race on an empty one
    std::vector<RaceEvent> events;
    std::array<Brain, 2> brains{};
    std::array<Seeker, 2> seekers{};
    seeker::Whisket whisket;
    double clock = 0;
    std::int32_t ticks = 0;

    // A fresh race on a spline with at least one point. Bit 0 of ai's low
    // byte makes seeker 0 a computer, bit 0 of its high byte seeker 1.
    static Race make(spline::Spline s, const RaceRules& rules, std::uint16_t ai);

    // Once per match tick, before the teams.
    void whisket_tick(const RaceRules& rules);
    // Once per team, after that team's update; i is 0 or 1.
    void seeker_tick(Index i, rng::Rand& rand, const RaceRules& rules);
    // Once per tick, after both teams.
    void collide();

    // Steps of the seeker tick, open for tests.
    bool resolve_grab(Index i, const RaceRules& rules);
    void trail(Index i, bool free, const RaceRules& rules, double min_advance);
    void attack(Index i);

private:
    void computer_steps(Index i, rng::Rand& rand, const RaceRules& rules);
    void human_steps(Index i, const RaceRules& rules);
    void boost(Index i, const RaceRules& rules);
};

// Turns the seeker's velocity and heading towards the trail: mode 0 along
// the frame's forward vector at param + look_ahead, mode 1 towards the
// trail point there; both then lose their part along up.
void steer(const spline::Spline& s, Seeker& seeker, int mode, const Vec3& up, double look_ahead, double heading_rate,
           double velocity_rate);

// Whether two seekers' bodies, 13 points each along their headings, come
// within 0.4 of each other.
bool capsules_touch(const Seeker& a, const Seeker& b);

}  // namespace zvk_sim::race
