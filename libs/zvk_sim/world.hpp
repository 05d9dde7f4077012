#pragma once
// The whole state of one simulated match: players, teams, the Lobbet, the
// Rammets, the power bar, kick-off, the height wave, formations, the seeker
// race, the random generator, the tick counter and the events so far.
// Two matches built from the same console values and seed and fed the same
// inputs hold the same state after every tick; `checksum` condenses it.
//
// Concurrency: a match belongs to one thread; it holds no locks.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zvk_formats/matchdesc.hpp"
#include "zvk_sim/approach.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_sim/evade.hpp"
#include "zvk_sim/formation.hpp"
#include "zvk_sim/handling.hpp"
#include "zvk_sim/human.hpp"
#include "zvk_sim/keeper.hpp"
#include "zvk_sim/passing.hpp"
#include "zvk_sim/pitch.hpp"
#include "zvk_sim/powerbar.hpp"
#include "zvk_sim/race.hpp"
#include "zvk_sim/rammet.hpp"
#include "zvk_sim/rng.hpp"
#include "zvk_sim/shooting.hpp"
#include "zvk_sim/spline.hpp"
#include "zvk_sim/tackle.hpp"
#include "zvk_sim/vec.hpp"
#include "zvk_sim/walls.hpp"
#include "zvk_sim/world_command.hpp"

namespace zvk_sim::text {
class NumberMemo;
}

namespace zvk_sim::world {

enum class Role : std::uint8_t { Keeper, Chaser, Beater, Seeker };

struct Player {
    Index team = 0;
    Role role = Role::Chaser;
    Vec3 pos{};
    Vec3 vel{};
    Vec3 fwd{};
    Vec3 prev_vel{};
    std::optional<Command> cmd;
    std::vector<Command> queue;
    bool present = true;
    std::uint32_t knocked = 0;
    bool operator==(const Player&) const = default;
};

// The kinds of a Lobbet flight, each with its own fields.
namespace flight {
struct Pass { Index receiver = 0; bool operator==(const Pass&) const = default; };
struct Shot { Index hoop = 0; Index team = 0; bool operator==(const Shot&) const = default; };
struct Take { Index player = 0; bool operator==(const Take&) const = default; };
struct Drop { Index team = 0; Vec3 vel{}; bool operator==(const Drop&) const = default; };
struct Tackle { Index victim = 0; Index tackler = 0; bool operator==(const Tackle&) const = default; };
struct Loose { Vec3 vel{}; bool operator==(const Loose&) const = default; };
struct Toss { std::optional<Index> player; bool operator==(const Toss&) const = default; };
}  // namespace flight
using FlightKind = std::variant<flight::Pass, flight::Shot, flight::Take, flight::Drop, flight::Tackle, flight::Loose,
                                flight::Toss>;

struct Flight {
    bool flat = false;
    FlightKind kind;
    std::uint32_t start_tick = 0;
    std::uint32_t end_tick = 0;
    Vec3 from{};
    Vec3 to{};
    bool operator==(const Flight&) const = default;
};

struct KickOff {
    std::uint32_t start = 0;
    std::uint32_t toss = 0;
    std::optional<Index> kick;
    std::array<bool, 2> engaged{};
    std::array<bool, 2> pushed{};
    bool window = false;
    bool operator==(const KickOff&) const = default;
};

// The computer carrier's state.
namespace carrier {
struct Possession { std::int32_t timer = 0; bool sub = false; bool operator==(const Possession&) const = default; };
struct Pass { std::int32_t timer = 0; Vec3 dir{}; bool operator==(const Pass&) const = default; };
struct Weave { bool operator==(const Weave&) const = default; };
struct RammetWeave { std::int32_t n = 0; bool operator==(const RammetWeave&) const = default; };
}  // namespace carrier
using CarrierState = std::variant<carrier::Possession, carrier::Pass, carrier::Weave, carrier::RammetWeave>;

struct ShotPlan {
    std::int32_t left = 0;
    std::int32_t total = 0;
    std::optional<Index> hoop;
    double power = 0;
    bool operator==(const ShotPlan&) const = default;
};

struct SpecialRun {
    std::int32_t left = 0;
    std::int32_t near = 0;
    std::int32_t latch = 0;
    bool lunged = false;
    bool ai = false;
    bool operator==(const SpecialRun&) const = default;
};

struct Team {
    Index index = 0;
    Index keeper = 0;
    std::array<Index, 3> chasers{};
    std::array<Index, 2> beaters{};
    Index seeker = 0;
    passing::PassAi ai;
    passing::PassPlan plan;
    double pass_cone = 0;
    double other_team_catch_mod = 0;
    double this_team_catch_mod = 0;
    double chaser_speed = 0;
    double keeper_speed = 0;
    float shooting_skill = 0;
    std::int32_t keeper_mode = 0;
    std::int32_t combo_chain = 0;
    double pass_increment = 0;
    double combo_bar_multiplier = 0;
    std::pair<std::int32_t, std::optional<Index>> lock{};
    std::optional<Index> receiver;
    Vec3 target{};
    std::int32_t flight = 0;
    bool in_cone = false;
    std::optional<Index> pass_target;
    std::optional<CarrierState> state;
    ShotPlan shot;
    keeper::Settle settle;
    std::optional<std::pair<Vec3, std::int32_t>> keeper_cmd;
    std::optional<std::uint32_t> keeper_run;
    std::optional<std::pair<Vec3, std::int32_t>> guard_cmd;
    std::optional<double> dir_override;
    tackle::TeamTackle tackle;
    double lunge_cone = 0;
    std::optional<Index> active;
    std::int32_t press = 0;
    evade::Evade evade;
    evade::Probs evade_probs;
    std::optional<handling::Call> call;
    std::int32_t score = 0;
    bool human = false;
    human::Input input;
    std::optional<human::State> human_state;
    std::int32_t boost_hold = 0;
    std::optional<rammet::Move> rammet;
    std::array<std::uint8_t, 2> beater_modes{};
    std::array<formation::Runner, 2> beater_runners{};
    std::int32_t block_count = 0;
    std::pair<Vec3, Vec3> block_point{};
    std::optional<std::pair<Index, Vec3>> hit;
    std::optional<std::pair<std::uint32_t, std::int32_t>> defence;
    std::int32_t rammet_hits = 0;
    std::uint32_t special_moves = 0;
    double uber_penalty = 0;
    double special_shoot_weight = 0;
    double uber_weight = 0;
    std::int32_t c1 = 0;
    std::optional<SpecialRun> special_tackle;
    approach::Approach approach;
    approach::History history;
    double tweak_ai_def = 0;
};

enum class EventKind : std::uint8_t {
    WindUp, Release, Catch, ShotPlanned, Shoot, Pickup, Goal, GoalScene, SpecialMove, UberMove, SpecialTackle,
    Restart, KickOffEngaged, KickOffWindow, PowerFull, LungeStart, LungeFailed, TackleStart, DodgedPast, DodgeStart,
    SeekerRace, RammetSummon, RammetWarning, RammetStrike, RammetHit, KnockLoose, BatAway,
};

// One event: its kind and tick, a sub-code (and a second byte for
// Release), and up to four payload words whose meaning depends on the kind.
struct Event {
    EventKind kind = EventKind::WindUp;
    std::uint32_t tick = 0;
    std::uint8_t sub = 0;
    std::uint8_t sub2 = 0;
    std::uint64_t a = 0, b = 0, c = 0;
    double d = 0;
    bool operator==(const Event&) const = default;
};

struct ApproachPose {
    bool set = false;
    Vec3 pos{};
    Vec3 vel{};
};

// The step that formations ask of one player this tick (no text form).
using FormationStep = formation::Step;

struct Match {
    // Hashed state, in checksum order.
    std::uint32_t tick = 0;
    rng::Rand rand;
    std::vector<Player> players;
    std::array<Team, 2> teams;
    std::optional<Index> holder;
    std::optional<Index> last_team;
    Vec3 ball_pos{};
    Vec3 ball_vel{};
    std::optional<Flight> flight;
    bool finished = false;
    std::vector<bool> pickup_armed;
    double keeper_side = 0;
    float weave_phase = 0;
    double block_offset = 0;
    std::array<double, 2> spline_cursor{};
    std::array<rammet::Rammet, 2> rammets;
    powerbar::PowerBar power_bar;
    std::optional<KickOff> kick_off;
    double challenge_dir = 1.0;
    std::int32_t defence_length = 0;
    std::optional<Vec3> rammet_target;
    pitch::HeightGraph height_graph;
    std::optional<std::array<formation::Team, 2>> formations;
    std::optional<race::Race> race;

    // The rest of the match.
    std::vector<Event> events;
    std::vector<std::optional<FormationStep>> formation_steps;
    std::vector<ApproachPose> approach_poses;
    std::optional<Index> aim_hoop;
    double aim_power = 0;
    walls::Walls walls;
    pitch::Pitch pitch;
    std::optional<spline::Spline> spline;
    std::optional<std::int32_t> challenge;
    race::RaceRules race_rules;
    rammet::Rules rammet_rules;
    approach::Table approach_table;
    std::array<shooting::Hoop, 6> hoops{};
    double celebration_chance = 0;
    double crowd_chance = 0;
    double pass_help_max_distance = 0;
    double pass_help_lead = 0;
    double max_speed = 0;
    handling::Params handling;
    double pitch_length = 225.0;
    double pitch_width = 85.0;
    double pitch_scale = 1.0;
    double joy_kick_scale = 0;
    double ai_kick_scale = 0;
    double momentum = 0;
    bool hoops_on = true;
    bool dodges_on = true;
    bool combos_on = false;
    bool pursuit_rules = false;
    bool rammets_on = true;
    bool lobbet_on = true;

    // Builds a match from the console values and a seed; never fails on
    // console content (a missing variable takes its fallback).
    Match(const console::Console& console, std::uint32_t seed);

    // Set-up, in the order the game's match set-up calls them.
    // Maps that are not 20 x 10 are refused and change nothing.
    zvk_core::Result<void, pitch::MapError> use_height_maps(const std::vector<pitch::MapRows>& maps);
    void use_spline(spline::Spline s);
    // One formation database shared by both teams, and per team an
    // optional own database; replaces any earlier formation state.
    void use_formotions(const zvk_formats::formotion::Database& shared,
                        const std::array<const zvk_formats::formotion::Database*, 2>& own = {});
    void use_description(const zvk_formats::matchdesc::MatchDesc& desc);
    void start_toss();
    void start_seeker_game();
    // Starts the seeker race on the held spline, which the race takes over;
    // without a spline, or on one without points, nothing happens.
    void start_race();
    void challenge_kick_off(std::int32_t kind, Index mode);
    void place_team(Index team, Index mode);

    // One tick of 1/24 s; a finished match stays as it is.
    void step();
    void set_holder(Index player);
    void goal(Index team, Index hoop);
    void add_power(Index team, double amount);

    // The attack sign: `dir_override` when present, else -1 for team 0.
    double attack_sign(Index team) const;

    // Player calls the team update shares.
    void command(Index player, const Vec3& to, const Vec3& to_vel, std::int32_t duration);
    std::optional<Index> nearest_chaser(Index team, const Vec3& point, std::optional<Index> exclude) const;
    std::optional<Index> chaser_nearest(Index team, const Vec3& point) const;
    void wind_up_start(Index team, Index player);
    std::optional<Index> off_ball_active(Index team) const;
    handling::Call chase_call(Index player, const Vec3& stick) const;
    handling::Call carrier_call_by(Index player, const Vec3& stick, bool climb, bool ai);
    CarrierState enter_pass(Index team, Index carrier);
    void throw_after(Index team, Index thrower, bool volley, bool combo, double lead);
    std::pair<Vec3, std::int32_t> guard(Index team, Index player);
    void handle(Index team, Index player, const Vec3& stick, bool action);
    bool approach_tick(Index team, Index defender, Index carrier);
    void homing(Index team, Index defender, Index carrier, approach::Approach& a);

    // Rammets and beaters.
    void start_rammet(Index team, bool human);
    // Ends the team's Rammet move; the beaters challenge calls it on a hit.
    void cancel_rammet(Index team);
    void run_rammet(Index team);
    void restart_beater(Index team, Index beater, const formation::Db& db);
    std::optional<Index> beater_reference(Index team) const;

    // Tackles, dodges and the scoring moves.
    void start_tackle(Index tackler, Index victim, const Vec3& point, std::int32_t ticks, std::uint8_t sub);
    bool run_special_tackle(Index team);
    bool special_move(Index team, Index player);
    bool uber_move(Index team);
    // The defending option (0 chase, 1 special, 2 Rammet) and the scaled draw.
    std::pair<std::uint32_t, double> defence_roll(Index team);
    void start_dodge(Index team, Index player, std::uint8_t type);

    // Passing and shooting.
    void aim(Index team, Index passer, const Vec3& dir, double power);
    void shot_options(Index team, Index player);
    void shoot(Index team, Index player);

    // The 64-bit FNV-1a of the state text; allocates nothing.
    std::uint64_t checksum() const;
    // The same value, faster for a caller that takes it every tick and keeps
    // the memo between calls.
    std::uint64_t checksum(text::NumberMemo& memo) const;
    // The state text itself, for tests and tools.
    std::string state_text() const;

private:
    // The team update of one team, once per tick.
    void update_team(Index t);
    void make_active(Index t, Index p);
    void kick_off_step(Index t);
    void computer_team(Index t);
    void computer_carrier(Index t, Index h);
    void human_team(Index t);
    void human_attack(Index t, Index h, const human::Input& i);
    void human_defend(Index t, const human::Input& i, bool defending);
    void run_back(Index t, Index p);
    void chase(Index t, Index p);
    void defence_plan(Index t);
    void keeper_step(Index t);
    void beater_step(Index t);
    void bat_step(Index t);
    void pick_up();
    void run_formations(Index first, Index second);
    void run_rammet_formations();
    void move_player(Index i);
    void move_rammets();
    void move_lobbet();
    void take_race_results();
    void restart_after_goal(Index scorer);

    Team build_team(const console::Console& console, Index t);
    double place_height(double x, double z) const;
};

}  // namespace zvk_sim::world
