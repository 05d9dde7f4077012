/*
 * Plays challenge runs by script, from building the match to collecting its events.
 * challenge_description turns a kind into description text, which challenge_match loads into a
 * fresh match. play_challenge then calls owner_tick, which writes the pads from the current match
 * and challenge, steps the match and lets the challenge tick on the result. The pad functions keep
 * no state between ticks: their rhythm comes from the tick number or from c.held.
 */
#include "testing/challenge_play.hpp"

#include <cmath>
#include <optional>

#include "testing/formotion_writer.hpp"
#include "testing/match_texts.hpp"
#include "testing/trail_builder.hpp"
#include "zvk_formats/matchdesc.hpp"
#include "zvk_sim/console.hpp"

namespace zvk_testing {

namespace {

using zvk_sim::Index;
using zvk_sim::Vec3;
using zvk_sim::challenge::Challenge;
using zvk_sim::challenge::Phase;
using zvk_sim::human::Input;
using zvk_sim::world::Match;

// Height is dropped, so the direction stays horizontal even when the ball or a hoop is far above
// the player.
Vec3 toward(const Vec3& from, const Vec3& to) { return zvk_sim::unit(Vec3{to[0] - from[0], 0, to[2] - from[2]}); }

double flat_distance(const Vec3& a, const Vec3& b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

std::optional<Index> team0_holder(const Match& m) {
    if (m.holder && m.players[*m.holder].team == 0) return m.holder;
    return std::nullopt;
}

// Kind 1: stand still holding, then push the second stick at the green
// ring for ten ticks in every 48 of holding.
Input passing_pad(const Match& m, const Challenge& c) {
    Input in;
    const auto h = team0_holder(m);
    if (!h) return in;
    const std::int32_t held = static_cast<std::int32_t>(c.held);
    // The window opens after 8 ticks of holding: held 8 to 17 pushes, 18 to 47 rests, and held 56
    // (56 % 48 = 8) pushes again.
    if (held % 48 >= 8 && held % 48 < 18) in.stick2 = toward(m.players[*h].pos, c.rings[c.green]);
    return in;
}

// Kinds 2, 5 and 6: carry the Lobbet at the nearest hoop of team 1 and
// shoot from the scoring zone; without it chase the ball and tackle.
Input scoring_pad(const Match& m, std::uint64_t t) {
    Input in;
    const auto h = team0_holder(m);
    if (!h) {
        const auto a = m.teams[0].active;
        if (!a) return in;
        in.stick = toward(m.players[*a].pos, m.ball_pos);
        // Pressed for one tick and held for two in every eight, so the button is let go before
        // each new press.
        in.action_pressed = t % 8 == 0;
        in.action_held = t % 8 < 2;
        return in;
    }
    const Vec3& p = m.players[*h].pos;
    std::optional<Index> hoop;
    for (Index k = 0; k < m.hoops.size(); ++k)
        if (m.hoops[k].team == 1 && (!hoop || flat_distance(p, m.hoops[k].pos) < flat_distance(p, m.hoops[*hoop].pos)))
            hoop = k;
    if (!hoop) return in;
    const Vec3 dir = toward(p, m.hoops[*hoop].pos);
    const double g = m.pitch_scale;
    // A circle around x = -150 g, z = 0 with radius 84 g, compared in squares. With g = 1, x =
    // -100 and z = 60 give 2500 + 3600 = 6100, under 7056 and so inside; z = 70 gives 7400,
    // outside.
    const bool inside = (p[0] + 150 * g) * (p[0] + 150 * g) + p[2] * p[2] < (84 * g) * (84 * g);
    in.stick = dir;
    // Ticks 0 to 11 of each 24 hold the button and 12 to 23 release it; the press itself falls on
    // tick 0.
    if (inside && t % 24 < 12) {
        in.stick2 = dir;
        in.shoot_held = true;
        in.shoot_pressed = t % 24 == 0;
    }
    return in;
}

// Kind 4: run at the nearest target not yet hit and summon the Rammet
// once one lies ahead; leave it alone while it flies.
Input beaters_pad(const Match& m, const Challenge& c, std::uint64_t t) {
    Input in;
    if (m.teams[0].rammet) return in;
    std::optional<Index> player = m.teams[0].active;
    if (!player)
        for (const Index k : m.teams[0].chasers)
            if (m.players[k].present) {
                player = k;
                break;
            }
    if (!player) return in;
    const Vec3& p = m.players[*player].pos;
    std::optional<Index> goal;
    for (Index k = 0; k < c.hits.size(); ++k) {
        if (c.hits[k]) continue;
        // The target table does not include the challenge's offset, so it is added before
        // measuring; c.hits and the table share their index.
        const Vec3 q = zvk_sim::add(zvk_sim::challenge::targets[k], c.offset);
        if (!goal || flat_distance(p, q) < flat_distance(p, zvk_sim::add(zvk_sim::challenge::targets[*goal], c.offset)))
            goal = k;
    }
    if (!goal) return in;
    const Vec3 q = zvk_sim::add(zvk_sim::challenge::targets[*goal], c.offset);
    in.stick = flat_distance(p, q) > 12 ? toward(p, q) : Vec3{};
    in.boost_pressed = m.rammets_on && t % 6 == 0;
    in.boost_held = in.boost_pressed;
    return in;
}

}  // namespace

std::string challenge_description(std::int32_t kind) {
    std::vector<DescRecord> records = {
        {"MATCH_DESCRIPTION", {{"matchtype", "Challenge"}, {"matchsubtype", std::to_string(kind)}}}};
    const auto player = [&](const char* role, int team) {
        records.push_back({"player", {{"type", role}, {"team", std::to_string(team)}}});
    };
    const auto ball = [&](const char* name) { records.push_back({"ball", {{"type", name}}}); };
    switch (kind) {
        case 1:
            for (int i = 0; i < 3; ++i) player("eChaser", 0);
            ball("eLobbet");
            break;
        case 2:
            for (int i = 0; i < 3; ++i) player("eChaser", 0);
            player("eKeeper", 1);
            for (int i = 0; i < 3; ++i) player("eChaser", 1);
            ball("eLobbet");
            break;
        case 3:
            player("eSeeker", 0);
            player("eSeeker", 1);
            ball("eWhisket");
            break;
        case 4:
            player("eChaser", 0);
            player("eBeater", 0);
            player("eBeater", 0);
            ball("eRammet");
            break;
        case 5:
            for (int i = 0; i < 3; ++i) player("eChaser", 0);
            player("eKeeper", 1);
            player("eChaser", 1);
            ball("eLobbet");
            break;
        // Takes kind 6 and also numbers outside 1 to 6; the subtype written above keeps the number
        // as given.
        default:
            for (int i = 0; i < 3; ++i) player("eChaser", 0);
            player("eKeeper", 1);
            ball("eLobbet");
            break;
    }
    return write_matchdesc(records);
}

Match challenge_match(std::int32_t kind, std::uint32_t seed) {
    const zvk_sim::console::Console console;
    Match m(console, seed);
    m.use_spline(trail_course());
    m.use_formotions(sample_formotion_db());
    const auto desc = zvk_formats::matchdesc::MatchDesc::parse(text_bytes(challenge_description(kind)));
    // Text that does not parse is passed over and the setup goes on, so a broken description
    // raises no error here.
    if (desc) m.use_description(*desc);
    m.teams[0].human = true;
    m.teams[0].human_state.reset();
    m.teams[0].state.reset();
    m.start_toss();
    return m;
}

Input challenge_pad(const Match& m, const Challenge& c, std::uint64_t t) {
    switch (c.kind) {
        case 1: return passing_pad(m, c);
        case 2:
        case 5:
        case 6: return scoring_pad(m, t);
        case 4: return beaters_pad(m, c, t);
        // Kind 3 lands here: its seeker is steered through m.race by challenge_seeker_pad instead.
        default: return {};
    }
}

zvk_sim::race::SeekerPad challenge_seeker_pad(const Match& m) {
    // Full ahead on the middle of the trail, boosting only within reach of
    // the Whisket, grabbing whenever in the stance.
    zvk_sim::race::SeekerPad pad;
    if (!m.race) return pad;
    const zvk_sim::race::Seeker& s = m.race->seekers[0];
    const double gap = m.race->whisket.param - s.param;
    // The second axis steers against the offset, clamped to -1 to 1: offset 0.3 gives -0.3, offset
    // 2 gives -1.
    pad.stick = {-1.0, std::fmax(-1.0, std::fmin(1.0, -s.offset))};
    // The gap is negative once the seeker is past the Whisket, which keeps the boost off.
    pad.boost_held = gap > 0.5 && gap < 3.0;
    pad.grab_held = s.stance;
    return pad;
}

std::vector<zvk_sim::challenge::Event> owner_tick(Match& m, Challenge& c, std::uint64_t t) {
    if (c.phase == Phase::Countdown || c.phase == Phase::Running) {
        const bool play = c.phase == Phase::Running;
        m.teams[0].input = play ? challenge_pad(m, c, t) : Input{};
        if (m.race) m.race->seekers[0].pad = play ? challenge_seeker_pad(m) : zvk_sim::race::SeekerPad{};
        m.step();
    }
    // Runs in every phase, and after the step, so the challenge sees the match as this tick left
    // it.
    return c.tick(m);
}

std::vector<zvk_sim::challenge::Event> play_challenge(Match& m, Challenge& c, std::uint64_t max_ticks) {
    std::vector<zvk_sim::challenge::Event> all;
    // The phase is checked before the tick, so the events of the tick that ends the run are still
    // collected. Countdown ticks count towards max_ticks and advance t too.
    for (std::uint64_t t = 0; t < max_ticks && c.phase != Phase::Done && c.phase != Phase::TimedOut; ++t) {
        const auto events = owner_tick(m, c, t);
        all.insert(all.end(), events.begin(), events.end());
    }
    return all;
}

}  // namespace zvk_testing
