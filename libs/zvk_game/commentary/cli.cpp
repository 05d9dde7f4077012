/*
 * Runs a match without a window on a clock of fixed ticks and writes down what the commentary
 * says. The command sets up match, sound library and commentary, then the run loop feeds each
 * tick's lines to the script and flushes its text. The script must wrap the same commentary that
 * produces those lines.
 */
#include "zvk_game/commentary/cli.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_game/arena/match_spec.hpp"
#include "zvk_game/audio/router.hpp"
#include "zvk_game/commentary/speech_io.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/usage.hpp"

namespace zvk_game::commentary {

// Given lines cut in at once, and the last of them wins; without any, the next waiting line is
// taken once busy_until_ has passed. A line without clips lasts 0 s, so it holds nothing up.
void Script::step(const std::vector<Line>& lines, double t) {
    std::optional<Line> line;
    if (!lines.empty()) line = lines.back();
    else if (t >= busy_until_) line = commentary_->next();
    if (!line) return;
    double seconds = 0.0;
    for (const auto& sound : fetch(commentary_->engine(), *line, *library_, *vfs_, false))
        seconds += static_cast<double>(sound->frames()) / static_cast<double>(sound->rate == 0 ? 1 : sound->rate);
    out_ += fmt::format("{:7.2f}  {} ({:.1f} s)\n", t, describe(commentary_->engine(), *line), seconds);
    busy_until_ = t + seconds;
}

void run(const Run& run, Commentary& commentary, Script& script, zvk_sim::world::Match& match,
         const std::function<void(zvk_sim::world::Match&)>& advance, const std::function<void(std::string)>& flush) {
    double t = 0.0;
    script.step(commentary.cutscene(run.intro, match), t);
    script.step({}, t);
    flush(script.take());
    // Adding 1/24 repeatedly stays just under 60 after 1440 ticks, so one more follows and the
    // match starts at 60.04.
    while (t < 60.0) {
        t += kTick;
        script.step({}, t);
        flush(script.take());
    }
    const double start = t;
    while (!match.finished) {
        advance(match);
        t += kTick;
        script.step(commentary.match_events(match), t);
        flush(script.take());
        if (t - start >= run.limit) break;
    }
    script.print(fmt::format("{:7.2f}  ({} {} - {} {})\n", t, run.teams[0], match.teams[0].score,
                             match.teams[1].score, run.teams[1]));
    // The catch cue must come before the outro: after the match-end event the commentary's filter
    // passes post 31 only right after post 21. A match cut off by the limit gets neither.
    if (match.finished) {
        script.step(commentary.trigger("ON_AUDIO_SPEECH_NRB01CATCHKLM", match), t);
        script.step(commentary.cutscene("OutroSch", match), t);
    }
    flush(script.take());
    const double end = t + 30.0;
    while (t < end) {
        t += kTick;
        script.step({}, t);
        flush(script.take());
    }
}

void cli(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    if (args.words.size() != 2) usage();
    const std::array<std::string, 2> teams{zvk_core::ascii_lower(args.words[0]), zvk_core::ascii_lower(args.words[1])};
    const std::string stadium = args.stadium.value_or("england");
    // A time of zero or less means the default of 120 seconds.
    const double limit = args.time > 0.0 ? args.time : 120.0;

    const arena::MatchSpec spec{stadium, "hoopnorm", teams, 1, audio::match_score(stadium), "skyhp", ""};
    auto started = spec.start(vfs, 1);
    if (!started) fail(started.error());
    zvk_sim::world::Match match = std::move(*started);
    auto library = zvk_audio::library::Library::open(vfs);
    if (!library) fail(library.error());

    Setup made = match_setup(vfs, teams[0], teams[1], stadium, 0);
    made.match_number = 1;
    auto commentary = Commentary::load(vfs, *library, made);
    if (!commentary) fail(std::string_view("no commentary"));

    Script script(*commentary, *library, vfs);
    // Either intro name files the same posts in the commentary.
    const std::string intro = zvk_core::ascii_lower(stadium).starts_with("brk") ? "SCHINTV2" : "INTINTV1";
    run({intro, teams, limit}, *commentary, script, match, [](zvk_sim::world::Match& m) { m.step(); },
        [](const std::string& text) {
            std::fputs(text.c_str(), stdout);
            std::fflush(stdout);
        });
}

}  // namespace zvk_game::commentary
