/*
 * Turns the front end's choices into a running match. The spec is read first and starts the
 * simulation; players, unlocked moves, challenge settings and the opening cutscene are then laid
 * over it in that order, since later steps read or override what earlier ones set. Environment
 * variables can change the speed, unlock moves, start the seeker game or turn cutscenes off. The
 * result also records the current screen, which later ticks compare against.
 */
#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "zvk_formats/name_hash.hpp"
#include "zvk_game/ccs/tables.hpp"
#include "zvk_game/fematch/codes.hpp"
#include "zvk_game/fematch/run.hpp"
#include "zvk_game/fematch/spec.hpp"
#include "zvk_game/fematch/uber.hpp"

namespace zvk_game::fematch {

namespace {

using zvk_frontend::session::Flow;

// An unsigned decimal as the environment gives it; 0 for anything else.
std::uint32_t steps_per_frame() {
    const char* text = std::getenv("ZVK_MATCH_SPEED");
    if (!text) return 0;
    std::string_view digits(text);
    // from_chars takes no plus sign, so one is removed here: "+3" gives 3.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text has to be a number that fits 32 bits. "3x" stops early and gives 0, as does a
    // value too large.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return 0;
    return value;
}

void make_human(zvk_sim::world::Team& team) {
    team.human = true;
    team.human_state.reset();
    team.state.reset();
}

std::optional<std::uint16_t> card(const Flow& flow, std::uint32_t element) {
    return flow.host.datastore_u16(flow.vm.memory, zvk_formats::flow::name_hash("SkyhoopCards"), element);
}

// Every bit asked for must be set, and an absent word counts as having none.
bool has_bits(std::optional<std::uint16_t> word, std::uint16_t bits) { return word && (*word & bits) == bits; }

// Reads each team's human flag, so the players must have been assigned before this runs.
void unlock_moves(MatchRun& run, const Flow& flow) {
    // Only the variable's presence counts; even an empty value unlocks.
    const bool all = std::getenv("ZVK_UNLOCK_ALL") != nullptr;
    const bool a = all || has_bits(card(flow, 0), 0x8);
    const bool b = all || has_bits(card(flow, 1), 0x4);
    auto& bar = run.match.power_bar;
    // The first and third moves share one card, and the fourth stays locked even when everything
    // is unlocked.
    bar.unlocked = {a, b, a, false};
    run.match.combos_on = a;
    for (std::size_t t = 0; t < 2; ++t) {
        if (all) {
            bar.uber[t] = true;
        } else if (run.match.teams[t].human) {
            // A human team needs the cards belonging to that team, and a team without an entry
            // gets nothing. Other teams all depend on one shared bit, whichever team they are.
            const auto cards = uber_cards(ccs::team_code(run.spec.teams[t]));
            bar.uber[t] = cards && has_bits(card(flow, cards->element), cards->bits);
        } else {
            bar.uber[t] = has_bits(card(flow, 3), 0x8);
        }
    }
}

std::string debug_index(std::optional<std::size_t> index) {
    return index ? fmt::format("Some({})", *index) : std::string("None");
}

// The tables, the record of this match and its intro cutscene.
void crowd_cutscenes(MatchRun& run, const Flow& flow, const zvk_assets::vfs::Vfs& vfs) {
    std::optional<ccs::Tables> tables = ccs::Tables::load(vfs);
    const std::string_view place = stadium_code(stored(flow, "StadiumLoadSet"));
    const std::string c1 = ccs::team_code(run.spec.teams[0]), c2 = ccs::team_code(run.spec.teams[1]);
    const std::optional<std::size_t> record = tables ? tables->find(run.match_code, c1, c2, place) : std::nullopt;
    // Printed before the early return, so a failed lookup shows up as "record None".
    fmt::print(stderr, "cutscenes: match {} {} {} at {}: record {}\n", run.match_code, c1, c2, place,
               debug_index(record));
    // Leaving run.tables unset also keeps match_tick from queueing cutscenes later on.
    if (!record) return;
    run.tables = std::move(tables);
    run.record = *record;
    const auto& fields = run.tables->records[*record].fields;
    // With both names present, a draw of 16383 gives 32766, below 32767, and keeps the first;
    // 16384 gives 32768 and takes the second. Otherwise nothing is drawn.
    const std::string &first = fields[11], &second = fields[12];
    // Two names draw from the match's own generator, so its sequence moves on.
    const std::string& chosen =
        !first.empty() && !second.empty() ? (2 * run.match.rand.next() / 32767 >= 1 ? second : first) : first;
    if (chosen.empty()) return;
    if (auto cutscene = run.tables->cutscene(chosen))
        run.queue.push_back({cutscene::anchor::None{}, std::move(*cutscene), std::nullopt, std::nullopt, 0});
}

}  // namespace

zvk_core::Result<MatchRun, std::string> MatchRun::start(Flow& flow, const zvk_assets::vfs::Vfs& vfs,
                                                        std::uint32_t seed) {
    arena::MatchSpec chosen = fematch::spec(flow);
    fmt::print(stderr, "match: {} against {} at {} (skill {}, {})\n", chosen.teams[0], chosen.teams[1],
               chosen.stadium, chosen.skill, chosen.desc);
    // A seed of 0 is replaced by 1, so both give the same match.
    auto match = chosen.start(vfs, seed == 0 ? 1 : seed);
    if (!match) return tl::make_unexpected(std::move(match.error()));
    // The spec is moved into the run here, so from now on it has to be read through run.spec.
    MatchRun run(std::move(*match), std::move(chosen));

    // Only the low byte counts, and it matters for a single player alone, who then takes the
    // second team.
    const bool reverse = (stored(flow, "ReverseTeams").value_or(0) & 0xFF) != 0;
    const std::uint32_t speed = steps_per_frame();
    auto& teams = run.match.teams;
    // Any usable speed setting skips this, so the player count then makes no team human.
    if (speed == 0) {
        switch (stored(flow, "NumberOfPlayers").value_or(0)) {
            case 1: make_human(teams[reverse ? 1 : 0]); break;
            case 2:
                make_human(teams[0]);
                make_human(teams[1]);
                break;
            default: break;
        }
    }
    if (std::getenv("ZVK_SEEKER_GAME")) run.match.start_seeker_game();
    unlock_moves(run, flow);
    run.uber = {uber_cutscene(vfs, run.spec.teams[0]), uber_cutscene(vfs, run.spec.teams[1])};
    if (run.match.challenge) {
        const std::int32_t kind = *run.match.challenge;
        make_human(teams[0]);
        // Has to come after unlock_moves, which would overwrite the flag with the state of the
        // cards.
        if (kind == 6) run.match.combos_on = true;
        run.challenge.emplace(kind);
    }
    run.match_code = std::string(fematch::match_code(stored(flow, "MatchType")));
    const bool no_cutscenes = std::getenv("ZVK_NO_CUTSCENES") != nullptr;
    // Challenges are left out because challenge_tick queues an intro of their own.
    if (!run.challenge && !no_cutscenes) crowd_cutscenes(run, flow, vfs);
    run.controls = {controls::Controls::bound(flow.host.keys.entries), controls::Controls::bound(flow.host.keys.entries)};
    run.screen_at_start = flow.manager.current;
    // An unset speed reads as 0, which would leave an ordinary match without any steps.
    run.speed = std::max<std::uint32_t>(speed, 1);
    // Marking both as already done keeps the ticks from queueing a challenge intro or the end
    // cutscenes.
    run.intro_done = no_cutscenes;
    run.ended = no_cutscenes;
    return run;
}

}  // namespace zvk_game::fematch
