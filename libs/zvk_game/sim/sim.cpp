/*
 * Runs one match tick by tick without a window and turns it into text: a play-by-play, an optional
 * seeker trace and an optional replay. sim() checks the arguments, opens the replay file and ties
 * standard output and that file to a Sinks; run_match() then builds the match, steps it and hands
 * each piece of text to those sinks as it arises. Events go from the match's list through a
 * PlayByPlay into lines, while frames take a sink of their own because they belong after the rest
 * of the replay's text. framed() stands apart from the match and measures where a point falls in a
 * camera's picture.
 */
#include "zvk_game/sim/sim.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zvk_core/cast.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_game/sim/play_by_play.hpp"
#include "zvk_game/sim/replay.hpp"
#include "zvk_game/sim/replay_file.hpp"
#include "zvk_game/sim/setup.hpp"

namespace zvk_game::sim {

namespace {

using V3 = std::array<float, 3>;

// Pads with spaces on the left up to `width`; a longer text is kept whole, so a large number
// pushes its column out rather than losing digits.
std::string num(double value, int width, int precision) {
    std::string text = zvk_core::fixed(value, precision);
    if (text.size() < static_cast<std::size_t>(width)) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

double length(const zvk_sim::Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

std::string seeker_part(const zvk_sim::world::Player& p) {
    return fmt::format("({} {} {}) {}/s", num(p.pos[0], 7, 1), num(p.pos[1], 6, 1), num(p.pos[2], 7, 1),
                       num(length(p.vel), 5, 1));
}

float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector gives an infinite `inv`, and one so long that its square overflows gives 0; both,
// like NaN, return the zero vector instead of spreading through framed().
V3 normalised(const V3& v) {
    const float inv = 1.0f / std::sqrt(dot(v, v));
    if (!(std::isfinite(inv) && inv > 0.0f)) return {0.0f, 0.0f, 0.0f};
    return {v[0] * inv, v[1] * inv, v[2] * inv};
}

}  // namespace

std::uint32_t tick_count(double seconds) {
    // Written as a negated comparison so that NaN takes the default too. 1440 ticks are 60 seconds
    // at 24 a second.
    if (!(seconds > 0.0)) return 1440;
    return zvk_core::saturating_cast<std::uint32_t>(seconds * 24.0);
}

// `forward` is used as it comes, so it must have unit length for the depth to be right; `up` need
// not be perpendicular to it, since the picture's own axes are rebuilt by cross products. The
// vertical half angle is 0.375 of the field of view against 0.5 across. With a field of 90
// degrees, a point 10 ahead and 5 to the side gives 5 / (10 × tan 45°) = 0.5, while 5 above gives
// 5 / (10 × tan 33.75°), about 0.75.
float framed(const View& view, const V3& point) {
    const V3 d = {point[0] - view.eye[0], point[1] - view.eye[1], point[2] - view.eye[2]};
    const float depth = dot(d, view.forward);
    if (!(depth > 0.0f)) return 10.0f;
    const V3 right = normalised(cross(view.forward, view.up));
    const V3 up = normalised(cross(right, view.forward));
    const float rad = 0.017453292f;
    const float h = dot(d, right) / (depth * std::tan(0.5f * view.fov * rad));
    const float v = dot(d, up) / (depth * std::tan(0.375f * view.fov * rad));
    return std::fmax(std::fabs(h), std::fabs(v));
}

zvk_core::Result<void, std::string> run_match(const zvk_assets::vfs::Vfs& vfs, const std::array<std::string, 2>& teams,
                                              std::string_view stadium, std::uint32_t ticks, bool trace,
                                              const Sinks& sinks) {
    auto built = new_match(vfs, teams, stadium, "skyhp", 1);
    if (!built) return tl::make_unexpected(std::move(built.error()));
    zvk_sim::world::Match& match = built->first;
    const bool replay = static_cast<bool>(sinks.replay);
    if (replay) sinks.replay(replay_head(teams, match));
    std::vector<double> frame;
    bool first_frame = true;
    // Events are told as they come, so the match need not keep them, unless
    // the trace must come first: then their lines wait for the end.
    PlayByPlay walk(match.players);
    std::size_t walked = 0;
    bool first_event = true;
    const auto tell = [&] {
        for (; walked < match.events.size(); ++walked) {
            const Line line = walk.line(match.events[walked]);
            if (replay) sinks.replay(event_text(line, first_event));
            first_event = false;
            if (!trace) sinks.text(line_text(line) + '\n');
        }
        // With a trace the events stay for the second walk below, and `walked` marks those already
        // told. Without one the list is emptied, so `walked` must return to 0 with it.
        if (!trace) {
            match.events.clear();
            walked = 0;
        }
    };
    for (std::uint32_t i = 0; i < ticks; ++i) {
        match.step();
        if (trace && i % 24 == 0)
            sinks.text(fmt::format("{} s  seekers {}  {}\n", num(i / 24.0, 5, 1),
                                   seeker_part(match.players[match.teams[0].seeker]),
                                   seeker_part(match.players[match.teams[1].seeker])));
        // Every second tick makes a frame, 12 for each second of the match, beginning with the
        // first tick.
        if (replay && i % 2 == 0) {
            frame.clear();
            add_frame(match, frame);
            sinks.frames(frame_text(frame, first_frame));
            first_frame = false;
        }
        // Told before the check for the end, so that the events of the last tick are not lost.
        tell();
        if (match.finished) break;
    }
    // Matters when `ticks` is 0: events already there after the set-up are told here. After a tick
    // has run it finds nothing left.
    tell();

    if (trace) {
        // `walk` has already been through these events, so a new PlayByPlay starts over from the
        // first one.
        PlayByPlay again(match.players);
        for (const auto& event : match.events) sinks.text(line_text(again.line(event)) + '\n');
    }
    sinks.text(fmt::format("final score {} - {}\n", match.teams[0].score, match.teams[1].score));
    if (replay) sinks.replay(frames_start);
    return {};
}

void sim(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    if (args.words.size() != 2) usage();
    if (auto finite = require_finite_time(args); !finite) usage(finite.error());
    // The replay's place is tried before the match runs, so that a run of
    // hours does not end in a path that cannot be written.
    std::optional<ReplayFile> replay;
    if (args.out) {
        auto opened = ReplayFile::open(*args.out);
        if (!opened) zvk_game::fail(fmt::format("{}: {}", *args.out, opened.error().text()));
        replay.emplace(std::move(*opened));
    }
    Sinks sinks;
    sinks.text = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); };
    // Both replay sinks are set together, as run_match tests only `replay` before it calls either.
    if (replay) {
        sinks.replay = [&](std::string_view text) { replay->add(text); };
        sinks.frames = [&](std::string_view text) { replay->add_frame(text); };
    }
    auto ran = run_match(vfs, {args.words[0], args.words[1]}, args.stadium.value_or("england"), tick_count(args.time),
                         std::getenv("ZVK_SIM_SEEKERS") != nullptr, sinks);
    if (!ran) fail(ran.error());
    // The text sink ignores what fwrite returns; a failed write is caught here, by the flush or by
    // the stream's error flag.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail("standard output: write failed");

    if (replay) {
        if (auto written = replay->finish(replay_tail); !written)
            zvk_game::fail(fmt::format("{}: {}", *args.out, written.error().text()));
        fmt::print(stderr, "wrote {}\n", *args.out);
    }
}

}  // namespace zvk_game::sim
