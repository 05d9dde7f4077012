// The summon, flight and hit of a team's Rammet, and the beaters' runs.

#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

// Gives the summon to the nearer present beater, with a tie going to the first. With neither
// present it returns before anything is changed.
void Match::start_rammet(Index t, bool human) {
    Team& team = teams[t];
    rammet::Rammet& R = rammets[t];
    const Index b0 = team.beaters[0], b1 = team.beaters[1];
    std::optional<std::size_t> which;
    if (players[b1].present) {
        which = 1;
        if (players[b0].present && !(len(sub(players[b1].pos, R.pos)) < len(sub(players[b0].pos, R.pos)))) which = 0;
    } else if (players[b0].present) {
        which = 0;
    }
    if (!which) return;
    const Index summoner = team.beaters[*which];
    R.state = rammet::State::Summoned;
    // A leftover command would make run_rammet return early on every flying tick.
    R.cmd.reset();
    R.idle_after = false;
    // Mode 2 marks the summoner. restart_beater gives no run in this mode, and the hit in
    // run_rammet sets it back to 0.
    team.beater_modes[*which] = 2;
    rammet::Move m;
    m.summoner = summoner;
    // Start of the summon curve; it stays fixed while the end follows the summoner.
    m.from = m.launch = {R.pos, R.vel};
    m.ramp = 1.0;
    m.guided_total = 48;
    m.human = human;
    m.ai_homing = true;
    team.rammet = m;
    power_bar.sub[t][1] = 0;
    events.push_back({EventKind::RammetSummon, tick, 0, 0, t, summoner});
}

// Advances the strike by one tick: first the approach to the summoner, then the launch, then
// steered flight until a hit clears team.rammet. It works on a copy of the move, which has to be
// written back before each return that follows a change.
void Match::run_rammet(Index t) {
    Team& team = teams[t];
    if (!team.rammet) return;
    const Index o = 1 - t;
    rammet::Rammet& R = rammets[t];

    const bool opp_has_ball = holder && players[*holder].team == o;
    // With nobody of the other team holding the ball there is nobody to chase.
    if (opp_has_ball && team.active && !players[*team.active].cmd) {
        const Player& i = players[*team.active];
        const Vec3 to = rammet::pursue(i.pos, players[*holder].pos);
        // The command spans a single tick, so the pursuit point can be worked out afresh from the
        // holder's new position. A player who already has a command is left alone.
        players[*team.active].cmd = Command{tick, tick + 1, i.pos, i.vel, to, {0, 0, 0}};
    }

    rammet::Move m = *team.rammet;
    if (!m.flying) {
        const std::int32_t old = m.tick;
        m.tick += 1;
        const std::int32_t n = m.tick;
        const std::int32_t P = rammet_rules.summon_period;
        const Player& s = players[m.summoner];
        if (n < P) {
            // Ten ticks before the strike: with a period of 24 the warning comes on tick 14.
            // Periods under 11 give no warning.
            if (old == P - 11) events.push_back({EventKind::RammetWarning, tick, 0, 0, m.summoner});
            const double D = P >= 2 ? static_cast<double>(P) : 1.0;
            // The end point is taken anew each tick, one facing vector ahead of the summoner and
            // half a unit up, so the curve still meets a summoner who moves.
            const Vec3 end = add(add(s.pos, s.fwd), Vec3{0, 0.5, 0});
            const keeper::Motion b = keeper::bezier(m.from.first, m.from.second, end, s.vel, D / 24, clamp(n / D, 0, 1));
            R.pos = b.pos;
            R.vel = b.vel;
        } else {
            std::optional<std::pair<Vec3, Vec3>> target;
            // Without an opposing ball holder the target stays empty, and launch sends the Rammet
            // along the summoner's facing.
            if (opp_has_ball) target = std::make_pair(players[*holder].pos, players[*holder].vel);
            const rammet::Motion l = rammet::launch(m, R.pos, s.vel, s.fwd, target, challenge.has_value());
            R.pos = l.pos;
            R.vel = l.vel;
            R.state = rammet::State::Flying;
            events.push_back({EventKind::RammetStrike, tick, 0, 0, t});
        }
        team.rammet = m;
        return;
    }

    if (R.cmd) return;
    const Team& other = teams[o];
    rammet::Target target;
    // Target order: a set point for team 0, then the other team's active player, then the ball.
    if (t == 0 && rammet_target) {
        target.pos = *rammet_target;
        target.vel = {0, 0, 0};
        // steer aims 0.9 below aim_y, so adding 0.9 here makes it fly at the height of the point
        // itself.
        target.aim_y = (*rammet_target)[1] + 0.9;
    } else if (other.active && players[*other.active].present) {
        const Player& j = players[*other.active];
        target.pos = j.pos;
        target.vel = j.vel;
        // A holder is attacked at his own height; otherwise the Rammet goes for 0.9 below the
        // ball.
        target.aim_y = holder == other.active ? j.pos[1] + 0.9 : ball_pos[1];
    } else {
        target.pos = ball_pos;
        target.vel = ball_vel;
        target.aim_y = ball_pos[1];
    }
    target.sign = attack_sign(o);
    target.challenge = challenge.has_value();

    rammet::Stick stick{team.input.stick, true};
    // Must run before steer and the write-back, since it may flip m.ai_homing. A human's stick
    // always keeps homing on.
    if (!m.human) stick = rammet::ai_input(m, R.pos, R.vel, target);
    const rammet::Motion next = rammet::steer(m, rammet_rules, R.pos, R.vel, target, stick.stick, stick.homing);
    R.pos = next.pos;
    R.vel = next.vel;
    team.rammet = m;

    if (!other.active) return;
    const Index j = *other.active;
    // Contact counts against the active player if he holds the ball, or in challenge 4 even
    // without it. Near anyone else the Rammet flies on.
    if (!(holder == j || (challenge && *challenge == 4))) return;
    if (!(len(sub(R.pos, players[j].pos)) < 1.0)) return;
    // In a challenge the player takes no hit, but the event, the reset and the hit count below
    // still happen.
    if (!challenge) teams[o].hit = std::make_pair(j, R.vel);
    events.push_back({EventKind::RammetHit, tick, static_cast<std::uint8_t>(rammet::from_front(R.vel, players[j].fwd)),
                      0, t, j});
    team.rammet.reset();
    R.state = rammet::State::Idle;
    power_bar.sub[t][1] = 0;
    for (auto& mode : team.beater_modes)
        if (mode == 2) mode = 0;
    team.rammet_hits += 1;
}

// Picks the player a beater's run is laid around. An active keeper is passed over for the first
// present chaser and serves when there is none; without a present active player the result may be
// empty.
std::optional<Index> Match::beater_reference(Index t) const {
    const Team& team = teams[t];
    auto first_chaser = [&]() -> std::optional<Index> {
        for (Index c : team.chasers)
            if (players[c].present) return c;
        return std::nullopt;
    };
    if (team.active && players[*team.active].present) {
        if (*team.active != team.keeper) return team.active;
        if (const auto c = first_chaser()) return c;
        return team.keeper;
    }
    return first_chaser();
}

// Starts a new formation run for beater k, chosen by his mode. Modes without a case, such as the
// summoner's 2, leave the runner untouched, as does a pick that finds no entry.
void Match::restart_beater(Index t, Index k, const formation::Db& db) {
    Team& team = teams[t];
    const Index b = team.beaters[k];
    // One bit per beater: 1 for the first, 2 for the second.
    const std::uint32_t mask = 1u << k;
    formation::EntryRef f;
    Vec3 a{};
    std::optional<formation::Frame> frame;
    switch (team.beater_modes[k]) {
        case 0:
        case 1: {
            f = formation::pick_beater(rand, db, team.beater_modes[k] == 0 ? 12 : 13, mask, -1);
            a = {20, 10, 20};
            // With no reference player frame stays empty, and the slot keeps the one it had.
            if (const auto r = beater_reference(t))
                frame = formation::Frame::make(players[*r].pos, players[*r].vel, 25.0);
            break;
        }
        case 4: {
            f = formation::pick_beater(rand, db, 14, mask, 0);
            a = {10, 5, 10};
            // The active player is taken here even if he is the keeper, unlike in
            // beater_reference.
            const auto r = team.active ? team.active : beater_reference(t);
            // Leaves before block_point is written, so a failed pick keeps the old point.
            if (!f) return;
            if (r) {
                team.block_point = {players[*r].pos, players[*r].vel};
                frame = formation::Frame::make(players[*r].pos, players[*r].vel, 25.0);
            } else {
                team.block_point = {};
                frame = formation::Frame::make({0, 0, 0}, {0, 0, 0}, 25.0);
            }
            break;
        }
        case 5:
            // Sets no frame, so this run continues in the frame already stored in the slot.
            f = formation::pick_beater(rand, db, 14, mask, 1);
            a = {10, 5, 10};
            break;
        default: return;
    }
    if (!f) return;
    formation::Runner& runner = team.beater_runners[k];
    if (frame) runner.slot.frame = frame;
    runner.slot.a = a;
    runner.slot.b = {1, 1, 1};
    runner.slot.active = true;
    runner.cap = 40.0;
    runner.turn = {1.0, 0.0};
    const Player& p = players[b];
    // The run starts from the beater's present position and velocity, so the slot fields above
    // must be set first.
    formation::start_slot(runner.slot, f, {p.pos, p.vel, !p.cmd}, 1.0, 0.0, 1.0);
}

}  // namespace zvk_sim::world
