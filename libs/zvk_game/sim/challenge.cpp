/*
 * Runs a challenge match tick by tick and reports on it. While the challenge counts down or runs,
 * each tick gives team 0 its scripted pad and steps the match; then the challenge, the camera and
 * the measurements follow, in that order, so that each works on the positions just reached. The
 * loop gathers how far the players the camera should keep lie from the middle of the picture and
 * how fast the view turns, and the closing lines sum this up. An optional picture is opened before
 * the loop, told of each match step and written last.
 */
#include "zvk_game/sim/challenge.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "zvk_core/cast.hpp"
#include "zvk_core/float_order.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/utf8_decode.hpp"
#include "zvk_game/matchcam/camera.hpp"
#include "zvk_game/matchcam/inputs.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_game/sim/challenge_picture.hpp"
#include "zvk_game/sim/play_by_play.hpp"
#include "zvk_game/sim/setup.hpp"
#include "zvk_game/sim/sim.hpp"

namespace zvk_game::sim {

namespace {

using zvk_sim::challenge::Challenge;
using zvk_sim::challenge::Phase;
using zvk_sim::world::Match;

// A switch that is parsed counts as unset unless its value is UTF-8.
std::optional<std::string> text_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    const std::string_view text(value);
    // One bad sequence rejects the whole value. An empty value passes and comes back as an empty
    // string, not as unset.
    for (std::size_t at = 0; at < text.size();) {
        const zvk_core::Utf8Step step = zvk_core::decode_utf8_step(text, at);
        if (!step.valid) return std::nullopt;
        at += step.length;
    }
    return std::string(text);
}

// Only presence counts, so a switch set to 0 is on as well, and the text is not checked for UTF-8.
bool is_set(const char* name) { return std::getenv(name) != nullptr; }

void trace_line(const std::string& line) { fmt::print(stderr, "{}\n", line); }

// At 24 ticks a second, tick 36 reads 1.50.
std::string seconds(std::uint32_t i) { return zvk_core::fixed(i / 24.0, 2); }

std::string some_index(const std::optional<zvk_sim::Index>& index) {
    return index ? fmt::format("Some({})", *index) : std::string("None");
}

View camera_view(const matchcam::View& v) {
    return {{v.eye.x, v.eye.y, v.eye.z}, {v.dir.x, v.dir.y, v.dir.z}, {v.up.x, v.up.y, v.up.z}, v.fov};
}

// "state {} leader {} {}" of team 0's formation, or none without one.
std::optional<std::string> slots_text(const Match& match) {
    if (!match.formations) return std::nullopt;
    const zvk_sim::formation::Team& team = (*match.formations)[0];
    std::string slots;
    for (const auto& slot : team.slots) {
        if (!slots.empty()) slots += ' ';
        // A slot for player 4 with no formotion and done set reads "4:-(done)".
        slots += fmt::format("{}:{}{}", slot.player, slot.formotion ? slot.formotion->data.name : std::string("-"),
                             slot.done ? "(done)" : "");
    }
    return fmt::format("state {} leader {} {}", team.list, some_index(team.active), slots);
}

std::string status_line(std::uint32_t i, const Match& match, const Challenge& challenge, const matchcam::View& view) {
    // A plain index, not an optional: g++ 12's optimiser takes an optional
    // read inside this loop for an uninitialised one.
    const std::size_t players = match.players.size();
    // The player count stands for "no holder", since no valid index equals it. With 6 players,
    // holder 2 stays 2, while no holder or an index of 9 gives 6 and held is false.
    const std::size_t holder_at = match.holder && *match.holder < players ? *match.holder : players;
    const bool held = holder_at < players;
    std::string mates, opponents;
    for (std::size_t k = 0; k < match.players.size(); ++k) {
        const zvk_sim::world::Player& p = match.players[k];
        if (!p.present) continue;
        // The holder is left out of the mates only when it is on team 0. If an opponent has the
        // ball, the whole present team is listed with its distance to that opponent; with no
        // holder the distances read 0.0.
        if (p.team == 0 && holder_at != k) {
            const double gap = held ? zvk_sim::len(zvk_sim::sub(p.pos, match.players[holder_at].pos)) : 0.0;
            if (!mates.empty()) mates += ", ";
            mates += fmt::format("{} {} at {}", role_word(p.role), position_text(p.pos), zvk_core::fixed(gap, 1));
        } else if (p.team == 1) {
            if (!opponents.empty()) opponents += ", ";
            opponents += fmt::format("{} {}", role_word(p.role), position_text(p.pos));
        }
    }
    std::string seconds_text = zvk_core::fixed(i / 24.0, 1);
    // Pads to five characters so that the lines stay aligned: "7.0" gets two spaces in front.
    if (seconds_text.size() < 5) seconds_text.insert(0, 5 - seconds_text.size(), ' ');
    return fmt::format(
        "{} s {}: holder {} (team {}) lobbet {}; mates {}; opponents {}; rings {} {} green {}; camera eye {}"
        "              looking {}",
        seconds_text, zvk_sim::challenge::name(challenge.phase),
        held ? position_text(match.players[holder_at].pos) : std::string("none"),
        held ? std::to_string(match.players[holder_at].team) : std::string("-"), position_text(match.ball_pos), mates,
        opponents, position_text(challenge.rings[0]), position_text(challenge.rings[1]), challenge.green,
        position_text(view.eye), position_text(view.dir));
}

// Team 0's scripted pad for the tick; boost is let go as a pad's release would.
void apply(Match& match, const Scripted& scripted) {
    auto& team = match.teams[0];
    team.input = scripted.input;
    // A positive count flips its sign for one tick, and any other value becomes 0: 5 goes to -5,
    // then to 0 on the next call if nothing else changes it.
    team.boost_hold = team.boost_hold > 0 ? -team.boost_hold : 0;
}

}  // namespace

std::string position_text(const zvk_sim::Vec3& p) {
    return fmt::format("({}, {}, {})", zvk_core::fixed(p[0], 1), zvk_core::fixed(p[1], 1), zvk_core::fixed(p[2], 1));
}

std::string position_text(const matchcam::Vec3& p) { return position_text(zvk_sim::Vec3{p.x, p.y, p.z}); }

float view_turn(const matchcam::Vec3& a, const matchcam::Vec3& b) {
    const float la = scene_math::length(a), lb = scene_math::length(b);
    const float l = la * lb;
    // The negated comparison catches NaN as well as a zero length, and the second test catches a
    // product that overflowed.
    if (!(l > 0.0f) || !std::isfinite(l)) return 0.0f;
    // Rounding can take the cosine of a standing view past 1.
    const float c = std::clamp(scene_math::dot(a, b) / l, -1.0f, 1.0f);
    // clamp lets a NaN through because its comparisons are all false, so it needs a test of its
    // own.
    if (std::isnan(c)) return 0.0f;
    // acos gives radians and the factor is 180 / pi: views at right angles have cosine 0 and turn
    // by 90 degrees.
    return std::acos(c) * 57.2957795f;
}

TurnFigures turn_figures(std::vector<float> turns) {
    // std::sort needs a strict weak order, which a plain < no longer gives once a NaN is in the
    // list.
    std::sort(turns.begin(), turns.end(), [](float a, float b) {
        // Total order: NaN last, -0 before +0.
        if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
        if (a == b) return std::signbit(a) && !std::signbit(b);
        return a < b;
    });
    // With 5 turns k is 4, and the indices are 2 for the median, floor(3.96) = 3 for 99% and 4 for
    // the largest. With 4 turns the median is index 1, the lower of the middle two. An empty list
    // makes k -1; the index is then held at 0, which is past the end, so each figure is 0.
    const float k = static_cast<float>(turns.size()) - 1.0f;
    const auto at = [&](float position) {
        const auto index = zvk_core::saturating_cast<std::int64_t>(std::floor(position));
        const auto i = static_cast<std::size_t>(std::max<std::int64_t>(index, 0));
        return i < turns.size() ? turns[i] : 0.0f;
    };
    return {at(0.5f * k), at(0.99f * k), at(k)};
}

arena::MatchSpec challenge_spec(const Args& args) {
    // An empty word still counts as given and replaces the default.
    const std::string name = !args.words.empty() ? args.words[0] : "cpass";
    return {args.stadium.value_or("chal_01"),
            name == "cbnb" ? "hooptarg" : "hoopchal",
            {args.words.size() > 1 ? args.words[1] : "Carrow", args.words.size() > 2 ? args.words[2] : "Vask"},
            1,
            "chal",
            std::nullopt,
            name};
}

void challenge(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    if (auto finite = require_finite_time(args); !finite) usage(finite.error());
    const arena::MatchSpec spec = challenge_spec(args);
    const std::string& name = spec.desc;
    auto started = spec.start(vfs, 1);
    if (!started) fail(started.error());
    Match match = std::move(*started);
    // fail ends the program, which is what makes the dereferences after this check and the others
    // valid.
    if (!match.challenge) fail(fmt::format("match/{} is not a challenge", name));
    // With watch set team 0 is not made human, though the loop still hands it the scripted pad.
    if (!args.watch) make_human(match.teams[0]);
    Challenge challenge(*match.challenge);
    challenge.start(match);
    matchcam::MatchCamera camera;
    const std::uint32_t ticks = challenge_ticks(args.time);

    std::string hoops;
    for (const auto& hoop : match.hoops) hoops += (hoops.empty() ? "" : " ") + position_text(hoop.pos);
    trace_line("hoops: " + hoops);

    std::unique_ptr<ChallengePicture> picture;
    // Opened before the run, so a failure here ends the program before any tick and the picture
    // can follow the match from its first step.
    if (args.out) {
        auto opened = ChallengePicture::open(vfs, spec, match, args.size);
        if (!opened) fail(opened.error());
        picture = std::move(*opened);
    }
    // Read once, unlike the other switches, which are looked up again inside the loop.
    const std::vector<std::uint32_t> passes = pass_ticks(text_env("ZVK_CHAL_PASS").value_or(""));

    // The tick before which the holder is traced; 0 keeps that trace off until the first pass.
    std::uint64_t holder_limit = 0;
    // A stand-by view for tick 0, when the stick trace may print a camera that has not stepped
    // yet.
    matchcam::View previous;
    previous.eye = {0, 0, 0};
    previous.dir = {0, 0, 1};
    std::optional<matchcam::View> last;
    std::uint32_t measured = 0, out = 0;
    float worst = 0;
    std::vector<float> turns;
    std::optional<std::string> last_slots;

    for (std::uint32_t i = 0; i < ticks; ++i) {
        // In the other phases the match stands still, while the challenge, the camera and the
        // measurements go on.
        if (challenge.phase == Phase::Countdown || challenge.phase == Phase::Running) {
            const auto stick_text = text_env("ZVK_CHAL_STICK");
            const std::optional<StickWindow> stick = stick_text ? stick_window(*stick_text) : std::nullopt;
            const Scripted scripted = scripted_input(match, challenge, passes, stick, i);
            apply(match, scripted);
            // scripted.pass stays set for the whole window of the pass, so comparing it with i
            // picks out the first tick alone.
            if (scripted.pass && *scripted.pass == i) {
                trace_line(fmt::format("  [{}] pass towards the green ring at {}", seconds(i),
                                position_text(challenge.rings[challenge.green % challenge.rings.size()])));
                // Traces the holder for two seconds after the pass: a pass at tick 100 sets 148,
                // and every third tick from 102 to 147 prints. The sum is widened first so that it
                // cannot wrap.
                holder_limit = std::uint64_t{i} + 48;
            }
            if (scripted.stick_on && i % 6 == 0) {
                const auto holder = match.holder && *match.holder < match.players.size()
                                        ? "Some(" + zvk_core::debug_str(position_text(match.players[*match.holder].pos)) + ")"
                                        : std::string("None");
                // The camera has not stepped yet on this tick, so the view shown is the one from
                // the tick before.
                trace_line(fmt::format("  [{}] stick: holder {} camera eye {} looking {}", seconds(i), holder,
                                position_text(previous.eye), position_text(previous.dir)));
            }
            match.step();
            if (picture) picture->ticked(match);
        }
        // A phase change made here takes effect at the check on top of the next tick.
        const std::vector<zvk_sim::challenge::Event> events = challenge.tick(match);

        if (is_set("ZVK_CHAL_SLOTS")) {
            // Prints only when the text differs from the last one shown; last_slots starts empty,
            // so the first text always prints.
            if (auto text = slots_text(match); text && text != last_slots) {
                trace_line(fmt::format("  slots {:4} {}", i, *text));
                last_slots = std::move(text);
            }
        }
        if (const auto trace = text_env("ZVK_CHAL_TRACE")) {
            // Text that is no number, or an index past the players, prints nothing and the run
            // goes on.
            if (const auto n = trace_index(*trace); n && *n < match.players.size()) {
                const zvk_sim::world::Player& p = match.players[*n];
                trace_line(fmt::format("  trace {:4} pos {} vel {} fwd {} cmd {}", i, position_text(p.pos),
                                position_text(p.vel), position_text(p.fwd), p.cmd ? "true" : "false"));
            }
        }

        // Team 0 always exists, so the inputs always build.
        matchcam::Inputs inputs = *matchcam::Inputs::of(match, 0);
        if (is_set("ZVK_CAM_NOKEEP")) inputs.keep = {};
        const matchcam::View view = camera.step(inputs);
        // Built a second time because ZVK_CAM_NOKEEP empties the first copy: the camera then
        // ignores these players, but the measurement still counts them.
        const matchcam::Inputs measure = *matchcam::Inputs::of(match, 0);

        std::string fractions;
        float value = 0;
        for (const auto& chaser : measure.keep) {
            if (!chaser) continue;
            const float f = framed(camera_view(view), {chaser->x, chaser->y, chaser->z});
            value = zvk_core::float_max(value, f);
            fractions += (fractions.empty() ? "" : " ") + zvk_core::fixed(f, 2);
        }
        ++measured;
        // The furthest player decides, and a tick counts once: fractions of 0.40 and 1.20 give
        // 1.20 and add one. With nobody to keep, the value stays 0 and the tick counts as in the
        // picture.
        if (value > 1.0f) ++out;
        worst = zvk_core::float_max(worst, value);

        const bool frame_log = is_set("ZVK_CAM_FRAME_LOG");
        // Tick 0 has no earlier camera view to compare with, so n ticks give n - 1 turns.
        if (i > 0) {
            const float turn = view_turn(previous.dir, view.dir);
            turns.push_back(turn);
            if (turn > 3.5f && frame_log)
                trace_line(fmt::format("  [{}] the view turned {} degrees", seconds(i), zvk_core::fixed(turn, 1)));
        }
        if (frame_log)
            trace_line(fmt::format("  [{}] mates at {} of the half frame; holder {}", seconds(i), fractions,
                            some_index(match.holder)));
        for (const auto& event : events)
            if (event.kind != zvk_sim::challenge::Event::Kind::Countdown)
                trace_line(fmt::format("  [{}] {}", seconds(i), zvk_sim::challenge::text(event)));
        if (i < holder_limit && i % 3 == 0)
            trace_line(fmt::format("  [{}] holder {} lobbet {} camera eye {} looking {}", seconds(i), some_index(match.holder),
                            position_text(match.ball_pos), position_text(view.eye), position_text(view.dir)));

        // Has to come after the turn and the traces above, which still need the view of the tick
        // before.
        previous = view;
        // Unlike previous, this stays empty when the loop runs no tick, so the picture can tell
        // that there is no view.
        last = view;
        // The end of the challenge is noticed only here, once a second: one that finishes on tick
        // 50 runs on to tick 72, and the ticks in between count in the figures.
        if (i % 24 == 0) {
            trace_line(status_line(i, match, challenge, view));
            if (challenge.phase == Phase::Done || challenge.phase == Phase::TimedOut) break;
        }
    }

    trace_line(fmt::format("{}: {} passes, {} s", zvk_sim::challenge::name(challenge.phase), challenge.count,
                    zvk_core::fixed(challenge.time(), 1)));
    trace_line(fmt::format("mates out of the picture {} of {} ticks (worst {} of the half frame)", out, measured,
                    zvk_core::fixed(worst, 2)));
    const TurnFigures figures = turn_figures(std::move(turns));
    trace_line(fmt::format("the view turned {} degrees a tick at the median, {} at 99%, {} at most",
                    zvk_core::fixed(figures.median, 2), zvk_core::fixed(figures.p99, 2),
                    zvk_core::fixed(figures.most, 2)));

    // Written after the closing lines, so a failed picture still leaves the whole report.
    if (picture) {
        if (auto written = picture->write(match, challenge, last, args.size, *args.out); !written) fail(written.error());
        trace_line(fmt::format("wrote {}", *args.out));
    }
}

}  // namespace zvk_game::sim
