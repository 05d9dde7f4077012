/*
 * Advances a running match by one frame and hands its result back to the front end. The public
 * tick refreshes the shared frame number, restart state and screen check, then passes control to
 * either the challenge path or the ordinary match path. Both read the pads, step the simulation
 * and, once play is over, store the result a single time before leaving the screen. The returned
 * flag tells whether the frame counted as play, and the clock is updated only then.
 */
#include <bit>
#include <cstdlib>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_game/fematch/codes.hpp"
#include "zvk_game/fematch/events.hpp"
#include "zvk_game/fematch/inputs.hpp"
#include "zvk_game/fematch/run.hpp"
#include "zvk_game/fematch/spec.hpp"
#include "zvk_game/play/input.hpp"

namespace zvk_game::fematch {

namespace {

using zvk_frontend::session::Flow;
using zvk_sim::challenge::Phase;

// This and the next are finished data-store keys, so they are used directly and must not go
// through name_hash.
constexpr std::uint32_t kHoldKey = 0x7DA5B162;
constexpr std::uint32_t kScoreKey = 0x51E4112A;
// Counted in the frames passed to tick: an end first seen at frame 100 is reported from frame 172
// on.
constexpr std::uint64_t kResultWait = 72;

void put(Flow& flow, std::string_view name, std::uint32_t value) {
    flow.host.set_datastore_u32(flow.vm.memory, zvk_formats::flow::name_hash(name), value);
}

// The data store holds floats as their raw 32 bits, so they are turned back before printing.
std::string debug_f32(std::optional<std::uint32_t> bits) {
    return bits ? "Some(" + zvk_core::debug(std::bit_cast<float>(*bits)) + ")" : std::string("None");
}

bool challenge_tick(MatchRun& run, Flow& flow, const View& view) {
    auto& ch = *run.challenge;
    auto& first = run.match.teams[0];
    if (ch.phase == Phase::Waiting) {
        // The challenge holds here until its own screen is current and the low byte of the hold
        // value is zero.
        if (!run.same_screen || (stored_key(flow, kHoldKey).value_or(0) & 0xFF) != 0) return false;
        if (!run.briefing_read) {
            run.briefing_read = true;
            run.briefing = stored(flow, "CurrentChallengeNum").value_or(0);
        }
        if (!run.intro_done) {
            run.intro_done = true;
            if (const auto intro = challenge_intro(ch.kind))
                run.queue.push_back({cutscene::anchor::None{}, std::string(*intro), std::nullopt, std::nullopt, 0});
        }
        // An intro queued just above already makes this return, so the challenge starts only after
        // the queue has emptied and nothing is playing.
        if (run.cutscene_playing || !run.queue.empty()) return false;
        ch.start(run.match);
    }
    if (ch.phase != Phase::Done && ch.phase != Phase::TimedOut) {
        if (flow.host.paused) return false;
        run.controls[0].tick();
        const auto& pad = run.controls[0].pad;
        // The latch set during the countdown outlasts it until let_go accepts the pad, so a button
        // held through the countdown does not act on the first running frame.
        if (ch.phase == Phase::Countdown) run.input_latch = true;
        else if (run.input_latch && let_go(pad)) run.input_latch = false;
        const bool neutral = ch.phase == Phase::Countdown || run.input_latch;
        const zvk_sim::human::Input input = neutral ? zvk_sim::human::Input{} : make_input(pad, view, run.match.combos_on);
        first.input = input;
        first.boost_hold = play::boost_hold(first.boost_hold, input.boost_held);
        if (run.match.race) run.match.race->seekers[0].pad = neutral ? zvk_sim::race::SeekerPad{} : play::seeker_pad(pad);
        if (!neutral) run.pad_input = input;
        // The step comes before ch.tick, so the challenge judges the state that this frame's input
        // produced.
        if (ch.phase == Phase::Countdown || ch.phase == Phase::Running) run.match.step();
        run.challenge_events = ch.tick(run.match);
        for (const auto& e : run.challenge_events)
            if (e.kind == zvk_sim::challenge::Event::Kind::Pass)
                run.pass_outcomes.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(e.outcome)));
        return true;
    }

    // Kept from the first frame after the end, since setting it again would push the report back
    // for ever.
    if (!run.ended_at) run.ended_at = run.now;
    if (run.now >= *run.ended_at + kResultWait && !run.reported) {
        run.reported = true;
        const float time = ch.time();
        // Two yellows, one miss and three plain goals give 10 + 10 + 30 = 50.
        const auto score = static_cast<float>(5.0 * ch.yellows + 10.0 * ch.misses + 10.0 * ch.plain_goals +
                                              30.0 * ch.spare + 15.0 * ch.wild_throws);
        fmt::print(stderr, "{}: {} in {} s ({} passes)\n", run.spec.desc, zvk_sim::challenge::name(ch.phase),
                   zvk_core::fixed(time, 2), ch.count);
        run.log_end();
        put(flow, "Challenge_Time", std::bit_cast<std::uint32_t>(time));
        flow.host.set_datastore_u32(flow.vm.memory, kScoreKey, std::bit_cast<std::uint32_t>(score));
        if (std::getenv("ZVK_FLOW_LOG")) {
            const auto number = stored(flow, "CurrentChallengeNum");
            fmt::print(stderr, "challenge end: Challenge_Time {} CurrentChallengeNum {} PassTime {}\n",
                       debug_f32(stored(flow, "Challenge_Time")),
                       number ? fmt::format("Some({})", *number) : std::string("None"),
                       debug_f32(stored(flow, "PassTime")));
        }
        leave_screen(flow);
    }
    // Even after the report the match keeps stepping with empty input, unless the game is paused.
    if (flow.host.paused) return false;
    run.pad_input.reset();
    first.boost_hold = play::boost_hold(first.boost_hold, false);
    first.input = {};
    run.match.step();
    return true;
}

bool match_tick(MatchRun& run, Flow& flow, const View& view) {
    auto& m = run.match;
    // Another screen stops play, but a finished match carries on so that its result still gets
    // stored.
    if (!run.same_screen && !m.finished) return false;
    if (m.finished && !run.ended) {
        run.ended = true;
        queue_end(run, cup_check(run, flow));
        // Remembered now because the queue will have drained by the time the result is due.
        run.end_queued = !run.queue.empty();
    }
    // Checked after the end cutscenes are queued and before ended_at is set, so the wait for the
    // result begins only once play no longer has to wait.
    if (run.play_waits()) return false;
    if (m.finished) {
        if (!run.ended_at) run.ended_at = run.now;
        // If something was queued at the end, the result goes out at once; otherwise the final
        // scene stays for the full wait.
        if (run.now >= *run.ended_at + (run.end_queued ? 0 : kResultWait) && !run.reported) {
            run.reported = true;
            run.log_end();
            put(flow, "Team1Score", static_cast<std::uint32_t>(m.teams[0].score));
            put(flow, "Team2Score", static_cast<std::uint32_t>(m.teams[1].score));
            leave_screen(flow);
        }
        return false;
    }
    if (flow.host.paused) return false;
    run.controls[0].tick();
    run.controls[1].tick();
    run.pad_input = drive_humans(run, view);
    // All steps of a frame share the input read above; a higher speed does not read the pads more
    // often.
    for (std::uint32_t i = 0; i < run.speed; ++i) m.step();
    // Only events added since the last frame are looked at: with 5 seen and 8 present, the last 3.
    // The clamp keeps subspan within range should the list be shorter than the count.
    const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(run.events_seen, m.events.size()));
    std::vector<CsRequest> asked = requests(run, std::span(m.events).subspan(from));
    run.events_seen = m.events.size();
    // Cutscenes of the seeker race's moments are dropped, never held back.
    if (run.tables && !m.race)
        for (CsRequest& r : asked) run.queue.push_back(std::move(r));
    return true;
}

}  // namespace

bool MatchRun::tick(Flow& flow, std::uint64_t frame, const View& view) {
    // Only one branch of the challenge path refills this list, so without the clearing old events
    // would show up again on idle frames.
    challenge_events.clear();
    now = frame;
    if (!flow.host.paused) restarted = restart.tick(match, !queue.empty() || cutscene_playing);
    same_screen = flow.manager.current == screen_at_start;
    const bool stepped = challenge ? challenge_tick(*this, flow, view) : match_tick(*this, flow, view);
    // The simulation runs 24 ticks to the second, so tick 36 reads as 1.5.
    if (stepped) seconds = match.tick / 24.0;
    return stepped;
}

}  // namespace zvk_game::fematch
