/*
 * Turns simulation events into cutscene requests while a match runs, and at its end works out a
 * cup's result, asks the screen manager to leave and queues the closing cutscenes. `requests`
 * walks the events in order and hands them to a `Reader`, which appends to one shared list. Shots
 * are kept in the run's `last_holder`, so a goal scene in a later call can still name its shooter.
 * `queue_end` takes the result of `cup_check`, so the cup has to be checked first.
 */
#include "zvk_game/fematch/events.hpp"

#include <fmt/format.h>

#include "zvk_game/fematch/spec.hpp"

namespace zvk_game::fematch {

namespace {

using zvk_sim::world::Event;
using zvk_sim::world::EventKind;
using zvk_game::cutscene::Vec3;
namespace anchor = zvk_game::cutscene::anchor;

std::array<double, 6> hoop_heights(const zvk_sim::world::Match& m) {
    std::array<double, 6> out{};
    for (std::size_t i = 0; i < 6; ++i) out[i] = m.hoops[i].pos[1];
    return out;
}

// Holds references to the run and the output list, so it must not outlive either. `at` and
// `team_of` index the players unchecked: `player` has to pass first for an id taken from an event.
struct Reader {
    MatchRun& run;
    std::vector<CsRequest>& out;

    const zvk_sim::world::Match& m() const { return run.match; }
    bool player(std::uint64_t p) const { return p < m().players.size(); }
    Vec3 at(std::uint64_t p) const { return m().players[p].pos; }
    std::size_t team_of(std::uint64_t p) const { return static_cast<std::size_t>(m().players[p].team); }

    void push(cutscene::Anchor place, std::string name, std::optional<std::string> role, std::size_t side,
              std::optional<std::string> partner = std::nullopt) {
        out.push_back({place, std::move(name), std::move(role), std::move(partner), static_cast<std::uint32_t>(side)});
    }

    // A cutscene the tables pick for an event, by its item key.
    void picked(std::uint32_t situation, std::size_t side) {
        if (!run.tables) return;
        auto key = run.tables->records[run.record].pick(situation, run.match.rand.state);
        if (!key) return;
        if (auto cs = run.tables->cutscene(*key)) push(anchor::None{}, std::move(*cs), std::nullopt, side);
    }

    void goal_scene(const Event& e) {
        const std::size_t t = static_cast<std::size_t>(e.a);
        if (t > 1) return;
        const bool cup_code = run.match_code == "P" || run.match_code == "Q";
        // Sub 3 is a scorer's scene under every match code, sub 1 only under "P" and "Q". The rest
        // go to the tables, as situation 0 for team 0 and 1 for team 1.
        if (e.sub == 3 || (e.sub == 1 && cup_code)) {
            const auto holder = run.last_holder[t];
            // A team without a stored shooter gets the fixed point (0, 25, 0) and no role.
            const bool known = holder && player(*holder);
            push(anchor::ScorerToward{known ? at(*holder) : Vec3{0, 25, 0}, t}, "Score2",
                 known ? run.role_file(*holder) : std::nullopt, t);
        } else {
            picked(t != 0 ? 1 : 0, 0);
        }
    }

    // Gives two requests in order, the move itself and then "Score2" from where the player stands.
    // An event with a bad team, player or hoop index gives neither.
    void special_move(const Event& e) {
        const std::size_t t = static_cast<std::size_t>(e.a);
        if (t > 1 || !player(e.b) || e.c >= 6) return;
        const auto role = run.role_file(e.b);
        if (e.sub == 1 || e.sub == 2)
            push(anchor::SideOn{t, hoop_heights(m())}, e.sub == 1 ? "shvol" : "shrol", role, t);
        else
            push(anchor::Toward{at(e.b), m().hoops[e.c].pos}, "Shoot30", role, t);
        push(anchor::ScorerToward{at(e.b), t}, "Score2", role, t);
    }

    void uber_move(const Event& e) {
        const std::size_t t = static_cast<std::size_t>(e.a);
        if (t > 1 || e.c >= 6) return;
        if (run.uber[t]) push(anchor::Reoriented{t, hoop_heights(m())}, *run.uber[t], std::nullopt, t);
        const auto& team = m().teams[t];
        // A signed step along x: 10 times the team's override, else -10 for index 0 and 10
        // otherwise. With -10 and a hoop at x = 50 the scene is placed at 50 - (-10) = 60.
        const double o = team.dir_override ? 10 * *team.dir_override : (team.index == 0 ? -10.0 : 10.0);
        const Vec3& hoop = m().hoops[e.c].pos;
        push(anchor::ScorerToward{{hoop[0] - o, hoop[1], hoop[2]}, t}, "Score2", std::nullopt, t);
    }

    void tackle(const Event& e) {
        const std::size_t t = static_cast<std::size_t>(e.a);
        if (t > 1 || !player(e.b) || !player(e.c)) return;
        const char* name = e.sub == 0 ? "tacar" : e.sub == 1 ? "takick" : "tasum";
        push(anchor::Toward{at(e.b), at(e.c)}, name, run.role_file(e.b), t, run.role_file(e.c));
    }

    void rammet_hit(const Event& e) {
        if (e.sub == 0 || !player(e.b)) return;
        const std::size_t t = team_of(e.b);
        push(anchor::Reoriented{t, hoop_heights(m())}, "HitRamm", std::nullopt, t);
    }
};

}  // namespace

std::vector<CsRequest> requests(MatchRun& run, std::span<const Event> events) {
    std::vector<CsRequest> out;
    Reader reader{run, out};
    std::optional<std::uint32_t> move_tick;  // of the latest special or uber move
    for (const Event& e : events) {
        switch (e.kind) {
            case EventKind::Shoot:
                if (reader.player(e.b)) run.last_holder[reader.team_of(e.b)] = e.b;
                break;
            case EventKind::GoalScene:
                // An empty `move_tick` equals no tick, so a scene without a move before it goes
                // through. After a move of the same tick it is dropped, as the move's handler adds
                // its own "Score2". The mark is local, so this pairing works only within one call.
                if (move_tick != e.tick) reader.goal_scene(e);
                break;
            case EventKind::SpecialMove:
                move_tick = e.tick;
                reader.special_move(e);
                break;
            case EventKind::UberMove:
                move_tick = e.tick;
                reader.uber_move(e);
                break;
            case EventKind::SpecialTackle: reader.tackle(e); break;
            case EventKind::RammetHit: reader.rammet_hit(e); break;
            default: break;
        }
    }
    return out;
}

std::optional<CupCheck> cup_check(const MatchRun& run, const zvk_frontend::session::Flow& flow) {
    std::string prefix, cutscene;
    if (run.match_code == "W") {
        const auto round = stored(flow, "WCRoundNumber");
        if (!round || *round < 18) return std::nullopt;
        prefix = "WC";
        cutscene = "WinWorld";
    } else if (run.match_code == "H") {
        const auto final_match = stored(flow, "ThorncupFinalMatch");
        // Only the low byte counts: 0x100 is no final, 0x101 is one.
        if (!final_match || (*final_match & 0xFF) == 0) return std::nullopt;
        prefix = "Thorncup";
        cutscene = "WinBrk";
    } else {
        return std::nullopt;
    }
    const auto points = [&](std::string_view who) -> std::int64_t {
        // With "WC" and "Player" the key is "WCFinalRoundPlayerPoints"; a missing value counts as
        // 0.
        return stored(flow, fmt::format("{}FinalRound{}Points", prefix, who)).value_or(0);
    };
    const std::int64_t player = points("Player") + run.match.teams[0].score;
    const std::int64_t opponent = points("Opponent") + run.match.teams[1].score;
    const std::int64_t others = points("Other");
    // Has to come before the return, which moves `cutscene` away.
    fmt::print(stderr, "WINCHECK: {}: player {}, opponent {}, others {}\n", cutscene, player, opponent, others);
    return CupCheck{std::move(cutscene), player >= others && player >= opponent};
}

void leave_screen(zvk_frontend::session::Flow& flow) {
    const auto& manager = flow.manager;
    if (!manager.current || *manager.current >= manager.built.size()) return;
    const auto& screen = manager.built[*manager.current];
    if (!screen || screen->layers.empty()) return;
    // The manager leaves the screen that built a request's layer: a layer
    // kept from an earlier screen would name that one instead.
    std::size_t layer = screen->layers[0];
    for (const std::size_t l : screen->layers)
        if (l < flow.host.layers.size() && flow.host.layers[l].screen == manager.current) {
            layer = l;
            break;
        }
    flow.host.requests.push_back({zvk_vrell::frontend::Request::Exit, 1, 1, layer});
}

// Without tables, or without a catch by team 0 or 1, nothing is queued, the cup's cutscene
// included.
void queue_end(MatchRun& run, const std::optional<CupCheck>& cup) {
    if (!run.tables || !run.match.race || !run.match.race->caught || *run.match.race->caught > 1) return;
    const std::size_t c = static_cast<std::size_t>(*run.match.race->caught);
    const auto& teams = run.match.teams;
    // The higher score wins and the catching team `c` breaks a tie: 90 to 90 with `c` = 1 gives 1.
    const std::size_t winner = teams[0].score > teams[1].score ? 0 : teams[0].score < teams[1].score ? 1 : c;
    const bool won = cup && cup->won;
    const auto& record = run.tables->records[run.record];
    const auto queue = [&](std::optional<std::string> key, std::size_t side) {
        if (!key) return;
        if (auto cs = run.tables->cutscene(*key))
            run.queue.push_back({cutscene::anchor::None{}, std::move(*cs), std::nullopt, std::nullopt,
                                 static_cast<std::uint32_t>(side)});
    };
    queue(record.pick(3, run.match.rand.state), c);
    // The outro is left out when the cup was won and the winner is not the catching team. At 40 to
    // 90 with a catch by team 0 the winner is 1, so a won cup goes from the catch straight to its
    // own cutscene.
    if (!(won && winner != c)) queue(record.outro(ccs::team_code(run.spec.teams[winner])), winner);
    if (won) run.queue.push_back({cutscene::anchor::None{}, cup->cutscene, std::nullopt, std::nullopt, 0});
}

}  // namespace zvk_game::fematch
