/*
 * Sets up a match from the console's tunings and restarts it: the constructor builds both teams,
 * and the use_ methods then add height maps, a race course or a challenge description. Kick-offs
 * put the players back on one shared table of places and hand out or toss the ball. Power gained
 * in play goes through add_power, which can start the seeker race, whose results are then copied
 * back into the match. Players are held in one list and named by index everywhere, so their order
 * must not change after construction.
 */
#include "zvk_sim/world.hpp"

#include <cmath>

#include "zvk_core/cast.hpp"
#include "zvk_core/text.hpp"

namespace zvk_sim::world {

namespace {

// `lift` is added on top of the height that place_height gives for x and z.
struct Place {
    Role role;
    double x, z, lift;
};

// Team 0's starting places; team 1 negates x and z.
constexpr Place starting_places[7] = {
    {Role::Keeper, 91.5, 3.0, 0},  {Role::Chaser, 5.0, -6.0, 0}, {Role::Chaser, 4.0, 0.0, 0},
    {Role::Chaser, 5.0, 6.0, 0},   {Role::Beater, 15.0, -5.0, 20.0}, {Role::Beater, 15.0, 5.0, 20.0},
    {Role::Seeker, 60.0, 2.0, 0},
};

// A number missing from the console gives the fallback here, but 0 in the two helpers below. They
// also differ in which entry they ask for, last or first, so swapping one for another can change a
// tuning that is set twice.
double team_last(const console::Console& c, const char* name, Index team, double fallback) {
    return c.last_number(name, team).value_or(fallback);
}

double team_first(const console::Console& c, const char* name, Index team) {
    return c.first_number(name, team).value_or(0.0);
}

double first(const console::Console& c, const char* name) { return c.first_number(name, 0).value_or(0.0); }

// The last "Formotions.TweakTime ai_def <n>" of the team's side, else 1.
double tweak_ai_def(const console::Console& c, Index team) {
    double out = 1.0;
    const auto row = c.index("Formotions.TweakTime");
    if (!row) return out;
    for (const auto& rec : c.log) {
        if (rec.index != *row || rec.side != team || rec.values.size() < 2) continue;
        const auto& key = rec.values[0];
        // The key matches in any letter case; comparing the length first spares the lower-casing.
        if (!key.is_text || key.text.size() != 6 || zvk_core::ascii_lower(key.text) != "ai_def") continue;
        // No early return, so a later row replaces an earlier one. A row whose value is text
        // leaves the number found so far.
        if (!rec.values[1].is_text) out = rec.values[1].num;
    }
    return out;
}

}  // namespace

Match::Match(const console::Console& console, std::uint32_t seed)
    : height_graph(console),
      walls(walls::Walls::from_console(console, 225.0, 85.0)),
      pitch(console, {}),
      race_rules(race::RaceRules::from_console(console)),
      rammet_rules(rammet::Rules::from_console(console)),
      approach_table(approach::Table::from_console(console)) {
    // Team 0 must be built first: build_team takes the current list size as its base, which gives
    // team 0 the indices 0 to 6 and team 1 the indices 7 to 13. Both need the pitch and the height
    // graph for the starting heights.
    players.reserve(14);
    teams[0] = build_team(console, 0);
    teams[1] = build_team(console, 1);

    holder = teams[0].chasers[1];
    last_team = 0;
    ball_pos = players[*holder].pos;

    // These lists run parallel to the players, so they are sized only once both teams are in.
    pickup_armed.assign(players.size(), true);
    formation_steps.assign(players.size(), std::nullopt);
    approach_poses.assign(players.size(), ApproachPose{});

    static constexpr const char* pot_names[4] = {"SeekerPowerBar.DodgePot", "SeekerPowerBar.RammetPot",
                                                 "SeekerPowerBar.SpecialMovePot", "SeekerPowerBar.UberMovePot"};
    for (Index t = 0; t < 2; ++t)
        for (std::size_t k = 0; k < 4; ++k) power_bar.pots[t][k] = team_last(console, pot_names[k], t, 0.0);

    celebration_chance = first(console, "CSMgr.GoalCSProbabilityCeleb");
    crowd_chance = first(console, "CSMgr.GoalCSProbabilityCrowd");
    pass_help_max_distance = first(console, "Passing.PassHelp.MaxDistance");
    pass_help_lead = first(console, "Passing.PassHelp.Lead");
    max_speed = first(console, "Handling.MaxSpeed");
    handling = {first(console, "Handling.Acceleration"), first(console, "Handling.MaxSpeed"),
                first(console, "Handling.BlendHeadingJoy"), first(console, "Handling.BlendHeadingVel")};
    joy_kick_scale = first(console, "HeightGraph.ScaleJoyKick");
    ai_kick_scale = first(console, "HeightGraph.ScaleAIKick");

    rammets = {rammet::Rammet::new_on_side(-1.0), rammet::Rammet::new_on_side(1.0)};
    // The hoops are placed with the pitch's own goal scale and height, and pitch_scale takes that
    // same scale.
    hoops = shooting::hoops(pitch.goal_scale, pitch.goal_height);
    pitch_scale = pitch.goal_scale;
    rand.state = seed;
}

// Height of the pitch floor at (x, z), clamped, plus the height graph's offset there.
double Match::place_height(double x, double z) const {
    const Vec3 p{x, 0, z};
    return pitch.clamped_floor(p) + pitch.offset(height_graph, p);
}

Team Match::build_team(const console::Console& c, Index t) {
    const double sign = t == 0 ? 1.0 : -1.0;
    const Index base = players.size();
    for (const Place& place : starting_places) {
        Player p;
        p.team = t;
        p.role = place.role;
        const double x = t == 0 ? place.x : -place.x;
        const double z = t == 0 ? place.z : -place.z;
        p.pos = {x, place_height(x, z) + place.lift, z};
        // Team 0 starts on the positive x side and faces -x; team 1 is turned the other way.
        p.fwd = {-sign, 0, 0};
        players.push_back(std::move(p));
    }
    Team team;
    team.index = t;
    // These offsets repeat the order of starting_places: keeper, three chasers, two beaters,
    // seeker. Changing the table means changing them and the pools in use_description.
    team.keeper = base;
    team.chasers = {base + 1, base + 2, base + 3};
    team.beaters = {base + 4, base + 5};
    team.seeker = base + 6;
    team.ai = passing::PassAi::from_console(c, t);
    team.pass_cone = team_last(c, "Passing.PassHelp.PassCone", t, 60.0);
    team.other_team_catch_mod = team_last(c, "Passing.PassHelp.OtherTeamCatchMod", t, 3.0);
    team.this_team_catch_mod = team_last(c, "Passing.PassHelp.ThisTeamCatchMod", t, 1.0);
    team.chaser_speed = team_last(c, "Chaser.Speed", t, 1.0);
    team.keeper_speed = team_last(c, "Keeper.Speed", t, 5.0);
    team.shooting_skill = static_cast<float>(team_last(c, "AI.ShootingSkill", t, 0.5));
    // The console gives a double, which may lie outside the integer's range; the cast saturates at
    // the limits.
    team.keeper_mode = zvk_core::saturating_cast<std::int32_t>(team_last(c, "Keeper.Mode", t, 2.0));
    team.pass_increment = team_last(c, "SeekerPowerBar.PassIncrement", t, 0.012);
    team.combo_bar_multiplier = team_last(c, "SeekerPowerBar.ComboBarMultiplier", t, 1.0);
    team.lunge_cone = team_last(c, "Tackle.LungeConeAngle", t, 90.0);
    team.uber_penalty = team_last(c, "SeekerPowerBar.UberPenalty", t, 0.0);
    team.evade_probs = {team_first(c, "Evading.SpinProb", t), team_first(c, "Evading.WeaveProb", t),
                        team_first(c, "Evading.DodgeProb", t), team_first(c, "Evading.DodgeRollProb", t),
                        team_first(c, "Evading.DodgeLoopProb", t)};
    team.special_shoot_weight = team_first(c, "TeamOPs.SpecialMoveShootWeight", t);
    team.uber_weight = team_first(c, "TeamOPs.UberMoveWeight", t);
    team.tweak_ai_def = tweak_ai_def(c, t);
    team.settle = {-1, -1, 0};
    return team;
}

// An empty list changes nothing, and maps that fail the check are refused before the pitch is
// touched.
zvk_core::Result<void, pitch::MapError> Match::use_height_maps(const std::vector<pitch::MapRows>& maps) {
    if (maps.empty()) return {};
    auto checked = pitch::check_maps(maps);
    if (!checked) return zvk_core::fail(std::move(checked.error()));
    pitch.maps = std::move(*checked);
    // The new set may be shorter than the old one, so the selected map is pulled back to the last.
    pitch.map_index = std::min<Index>(pitch.map_index, pitch.maps.size() - 1);
    // Starting heights come from the floor, so both teams are placed again on the new maps. This
    // also stops the players and drops their commands.
    place_team(0, 0);
    place_team(1, 0);
    return {};
}

void Match::use_spline(spline::Spline s) {
    // The cursor starts at the middle point, rounded down: 9 points give 4. It has to be read
    // before the spline is moved away.
    spline_cursor = {static_cast<double>(s.points.size() / 2), 0.0};
    spline = std::move(s);
}

// Turns the match into a challenge: only the listed players and balls take part, then the
// challenge number chooses hoops, rules and who starts with the ball. A description that is not a
// challenge leaves the match as it was.
void Match::use_description(const zvk_formats::matchdesc::MatchDesc& desc) {
    if (!desc.is_challenge()) return;
    // The challenge number is hashed as an i32: a subtype beyond it is as
    // absent as an unreadable one.
    challenge.reset();
    if (desc.match_subtype && *desc.match_subtype <= 2147483647u) challenge = static_cast<std::int32_t>(*desc.match_subtype);
    for (Player& p : players) p.present = false;
    for (Index t = 0; t < 2; ++t) {
        const Team& team = teams[t];
        std::vector<Index> pools[4] = {{team.keeper},
                                       {team.chasers[0], team.chasers[1], team.chasers[2]},
                                       {team.beaters[0], team.beaters[1]},
                                       {team.seeker}};
        std::size_t taken[4] = {0, 0, 0, 0};
        for (const auto& dp : desc.players) {
            if (dp.team != t) continue;
            // A type name that matches none of the three below counts as a chaser.
            std::size_t role = 1;
            if (dp.type_name == "eKeeper") role = 0;
            else if (dp.type_name == "eBeater") role = 2;
            else if (dp.type_name == "eSeeker") role = 3;
            // Listed players fill a role's places in order, and those beyond its size are ignored.
            // Two chasers for team 0 make its first two present and leave the third out.
            if (taken[role] < pools[role].size()) players[pools[role][taken[role]++]].present = true;
        }
    }
    for (Player& p : players) {
        if (p.present) continue;
        // Absent players stay in the list, since indices depend on it, and are parked far below
        // the pitch without speed or command.
        p.pos = {0, -1000, 0};
        p.vel = {0, 0, 0};
        p.cmd.reset();
    }
    // The ball may have been with a player who is now absent, so nobody holds it until one of the
    // branches below gives it out.
    holder.reset();
    last_team.reset();
    flight.reset();

    auto count_balls = [&](const char* name) {
        std::size_t n = 0;
        for (const auto& b : desc.balls) n += b == name;
        return n;
    };
    const bool has_lobbet = count_balls("eLobbet") > 0;
    lobbet_on = has_lobbet;
    pitch.fixed_extent = challenge && *challenge == 4;
    const std::size_t rammet_count = count_balls("eRammet");
    // The first Rammet listed goes to side 0 and the second to side 1; further ones have no
    // effect.
    rammets[0].present = rammet_count >= 1;
    rammets[1].present = rammet_count >= 2;

    if (challenge && *challenge == 1) {
        for (auto& h : hoops) h.pos = {0, -50, 0};
        hoops_on = false;
    }
    // A challenge without a usable number keeps the players and balls set above but plays by none
    // of the special rules.
    if (!challenge) {
        pursuit_rules = false;
        challenge_dir = 1.0;
        defence_length = 0;
        return;
    }
    const std::int32_t kind = *challenge;
    if (kind == 2 || kind == 5 || kind == 6)
        for (auto& h : hoops)
            if (h.team == 0) h.pos[0] *= 50;
    // Moves team 0's hoops 50 times as far out along x, while team 1's stay in place.
    pursuit_rules = kind == 2;
    challenge_dir = 1.0;
    defence_length = 0;
    if (kind == 1 || kind == 6) {
        if (has_lobbet) set_holder(teams[0].chasers[0]);
    } else if (kind == 5) {
        challenge_kick_off(5, 0);
    } else if (kind == 2) {
        approach_table.select[0] = 1.0;
        approach_table.select[1] = 0.0;
        approach_table.accuracy[0] = 0.5;
        approach_table.accuracy[1] = 0.5;
        challenge_kick_off(2, 0);
    }
}

// Starts play with the ball tossed up in the middle, held by nobody and last held by nobody. In a
// challenge, or without the ball, it does nothing.
void Match::start_toss() {
    if (challenge || !lobbet_on) return;
    holder.reset();
    last_team.reset();
    const double f = pitch.floor({0, 0, 0}) + 1.5;
    ball_pos = {0, f, 0};
    ball_vel = {0, 0, 0};
    flight = Flight{false, flight::Toss{}, tick, 4294967295u, ball_pos, ball_pos};
    kick_off = KickOff{tick, tick + 70, std::nullopt, {false, false}, {false, false}, false};
    for (Team& team : teams) {
        // A team already on its middle chaser keeps its press and lunge; switching clears them so
        // that they do not pass to another player.
        if (team.active == team.chasers[1]) continue;
        team.active = team.chasers[1];
        team.press = 0;
        team.tackle.lunge = 0;
        team.tackle.acc = {0, 0, 0};
    }
}

// Adds half a unit to each team through add_power, so whether a race starts is decided there; in a
// challenge none does.
void Match::start_seeker_game() {
    add_power(0, 0.5);
    add_power(1, 0.5);
}

// In a challenge the amount goes straight to the bars and no race can start. Otherwise the power
// bar does the adding, and the race begins when it returns true.
void Match::add_power(Index team, double amount) {
    if (challenge) {
        power_bar.main[team] += amount;
        power_bar.total[team] += amount;
        for (std::size_t k = 0; k < 4; ++k) {
            const double pot = power_bar.pots[team][k] >= 0.0 ? power_bar.pots[team][k] : 0.0;
            // Each sub-bar stays between 0 and its pot, and a negative pot counts as 0. With a pot
            // of 0.3, adding 0.1 to 0.25 gives 0.3, and adding -0.5 gives 0.
            power_bar.sub[team][k] = fmin(fmax(power_bar.sub[team][k] + amount, 0.0), pot);
        }
        return;
    }
    if (!power_bar.add(team, true, amount)) return;
    events.push_back({EventKind::PowerFull, tick});
    start_race();
}

void Match::start_race() {
    if (!spline || spline->points.empty()) return;
    // Bit 0 marks team 0 as computer-run and bit 8 marks team 1, so two computer teams give 257.
    const std::uint16_t ai = static_cast<std::uint16_t>((teams[0].human ? 0u : 1u) | (teams[1].human ? 0u : 0x100u));
    race = race::Race::make(std::move(*spline), race_rules, ai);
    // The course has been moved into the race. Clearing it makes a later call stop at the first
    // check instead of starting again.
    spline.reset();
    for (race::Seeker& s : race->seekers) s.level = 1.0;
    power_bar.seeker_game = true;
}

// The race's events of this tick, its seekers' flight and its catch.
void Match::take_race_results() {
    for (const race::RaceEvent& e : race->events)
        events.push_back({EventKind::SeekerRace, tick, 0, 0,
                          static_cast<std::uint64_t>(e.kind) + 256u * static_cast<std::uint64_t>(e.flag), e.seeker});
    // Cleared once copied, or the next tick would report the same events again.
    race->events.clear();
    for (Index t = 0; t < 2; ++t) {
        const race::Seeker& s = race->seekers[t];
        Player& p = players[teams[t].seeker];
        p.pos = s.pos;
        p.vel = s.vel;
        p.fwd = s.heading;
    }
    if (race->caught) {
        // The catch is worth 150 points to the catching team and ends the match.
        teams[*race->caught].score += 150;
        finished = true;
    }
}

// Puts both teams on their places, drops leftover plans and any ball in flight, then gives the
// ball to the first present chaser of the receiving team. If none is present, the holder is left
// unchanged and no restart event is sent.
void Match::challenge_kick_off(std::int32_t kind, Index mode) {
    for (Index t = 0; t < 2; ++t) {
        place_team(t, mode);
        Team& team = teams[t];
        team.state.reset();
        team.shot = ShotPlan{};
        team.lock = {0, std::nullopt};
        team.receiver.reset();
    }
    flight.reset();
    const Index receiving = (kind == 2 || kind == 5) ? 1 : 0;
    for (Index c : teams[receiving].chasers) {
        if (!players[c].present) continue;
        set_holder(c);
        events.push_back({EventKind::Restart, tick, 0, 0, receiving});
        return;
    }
}

// Puts a team's present players on their places at rest and without commands. The mode shifts the
// places: in the normal layout 1 and 2 move chasers and beaters along x, and in the challenge
// layout any mode but 0 shifts them 2.5 sideways.
void Match::place_team(Index t, Index mode) {
    const Team& team = teams[t];
    const double s = t == 0 ? -1.0 : 1.0;
    const bool challenge_layout = challenge && (*challenge == 2 || *challenge == 5);
    for (Index slot = 0; slot < 7; ++slot) {
        const Index i = team.keeper + slot;  // a team's players are consecutive in table order
        Player& p = players[i];
        if (!p.present) continue;
        const Place& place = starting_places[slot];
        double x = 0, z = 0, lift = 0;
        if (challenge_layout) {
            const double d = mode != 0 ? -2.5 * s : 0.0;
            switch (place.role) {
                case Role::Keeper: x = -55 * s; z = 3.0; break;
                case Role::Chaser: {
                    const double k = static_cast<double>(slot - 1);
                    x = -50 - 5 * s;
                    z = (1 - k) * 6 * s + d;
                    break;
                }
                case Role::Beater: {
                    const double k = static_cast<double>(slot - 4);
                    x = -15 * s - 50;
                    z = 5 * s - 10 * k * s + d;
                    break;
                }
                case Role::Seeker: x = -60 * s; z = 2.0; break;
            }
            // Facing is set only in this layout; in the normal one players keep the heading they
            // had.
            p.fwd = {s, 0, 0};
        } else {
            x = place.x;
            z = place.z;
            lift = place.lift;
            if ((mode == 1 || mode == 2) && (place.role == Role::Chaser || place.role == Role::Beater)) {
                x = place.role == Role::Chaser ? (mode == 1 ? 70.0 : -28.0) : (mode == 1 ? 80.0 : -18.0);
                // Added before the mirroring, so team 1's shift goes the other way. Its first
                // chaser in mode 1 has z = -6 + 2.5 = -3.5 and ends at x = -70, z = 3.5.
                z += 2.5;
            }
            if (t == 1) {
                x = -x;
                z = -z;
            }
        }
        // The height is taken after mirroring, as the floor may differ between the two halves.
        p.pos = {x, place_height(x, z) + lift, z};
        p.vel = {0, 0, 0};
        p.prev_vel = {0, 0, 0};
        p.cmd.reset();
    }
}

// Direction along x in which the team attacks. An override wins; otherwise team 0, whose keeper
// starts at x = 91.5, attacks towards -x.
double Match::attack_sign(Index t) const {
    if (teams[t].dir_override) return *teams[t].dir_override;
    return t == 0 ? -1.0 : 1.0;
}

}  // namespace zvk_sim::world
