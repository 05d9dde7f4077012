// Runs a seeded headless match for N ticks and prints one state checksum
// per tick, in hexadecimal.
// Usage: zvk_sim_driver [SEED [TICKS]] [--race-at TICK] [--pad] [--pad-team TEAM]
//                       [--weights] [--events] [--until-caught] [--challenge KIND]
// The match uses the stock console values, the sample formation database
// and the looped trail of the test writers, starting from the toss; both
// teams play under computer control unless --pad makes one human. The
// run stops early once the match has finished.
//   --race-at TICK  flies the seekers along the synthetic trail course and
//                   starts the seeker race before that tick's step
//   --pad           makes team 0 human, played from a recorded pad script;
//                   its seeker follows a scripted pad
//   --pad-team TEAM as --pad, for team TEAM (0 or 1)
//   --weights       runs the test data's defence weights script for both
//                   teams, so that Rammets, special tackles and dodges occur
//   --events        prints each seeker race event as "race TICK KIND FLAG SEEKER"
//                   and every other event as "event TICK NAME A B C"
//   --until-caught  stops after the tick on which the Whisket is caught
//   --challenge KIND plays challenge KIND (1 to 6) from its description,
//                   team 0 from the kind's pad script, and prints each
//                   challenge event as "challenge TICK EVENT"; the run stops
//                   once the challenge is done or timed out

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "testing/challenge_play.hpp"
#include "testing/formotion_writer.hpp"
#include "testing/match_console.hpp"
#include "testing/trail_builder.hpp"
#include "zvk_sim/text_writer.hpp"
#include "zvk_sim/world.hpp"

namespace {

const char* const race_event_names[] = {"GrabStart", "GrabMissed", "Caught", "AttackStart", "Hit", "Bump", "Stance"};

// In the order of the event kinds.
const char* const event_names[] = {
    "WindUp",       "Release",       "Catch",        "ShotPlanned",    "Shoot",      "Pickup",       "Goal",
    "GoalScene",    "SpecialMove",   "UberMove",     "SpecialTackle",  "Restart",    "KickOffEngaged",
    "KickOffWindow", "PowerFull",    "LungeStart",   "LungeFailed",    "TackleStart", "DodgedPast",
    "DodgeStart",   "SeekerRace",    "RammetSummon", "RammetWarning",  "RammetStrike", "RammetHit",
    "KnockLoose",   "BatAway",
};
static_assert(std::size(event_names) == static_cast<std::size_t>(zvk_sim::world::EventKind::BatAway) + 1);

// The scripted pad: weaving across the trail, pushing forward most of the
// time, an attack every four seconds and a grab every three.
zvk_sim::race::SeekerPad scripted_pad(unsigned long t) {
    zvk_sim::race::SeekerPad pad;
    pad.stick = {(t / 30) % 4 == 3 ? 0.5 : -1.0, (t / 40) % 3 == 0 ? 0.0 : ((t / 40) % 3 == 1 ? 0.7 : -0.7)};
    pad.boost_held = (t / 48) % 3 == 0;
    pad.boost_pressed = t % 96 == 0;
    pad.grab_held = t % 72 == 0;
    return pad;
}

// Team 0's recorded pad script: runs that turn every second and a half,
// the second stick pushed for a throw every two seconds, action for a
// tackle or a pass, shoot and boost now and then, a dodge every five
// seconds.
zvk_sim::human::Input pad_script(unsigned long t) {
    zvk_sim::human::Input in;
    const double a = static_cast<double>((t / 36) % 8) * 0.785;
    in.stick = {(t / 36) % 2 == 0 ? 1.0 : -0.6, 0.0, (t / 54) % 3 == 0 ? 0.0 : ((t / 54) % 3 == 1 ? 0.7 : -0.7)};
    in.stick2 = t % 48 < 10 ? zvk_sim::Vec3{a < 3.14 ? 1.0 : -1.0, 0.0, 0.3} : zvk_sim::Vec3{};
    in.action_pressed = t % 30 == 0;
    in.action_held = t % 30 < 4;
    in.shoot_held = t % 90 < 12;
    in.shoot_pressed = t % 90 == 0;
    in.boost_pressed = t % 120 == 60;
    in.boost_held = t % 120 >= 60 && t % 120 < 70;
    in.dodge_pressed = t % 120 == 17;
    return in;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long numbers[2] = {1234, 1000};
    int given = 0;
    std::optional<unsigned long> race_at;
    std::optional<long> challenge_kind;
    bool pad = false, weights = false, print_events = false, until_caught = false;
    zvk_sim::Index pad_team = 0;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--race-at") == 0 && a + 1 < argc) race_at = std::strtoul(argv[++a], nullptr, 10);
        else if (std::strcmp(argv[a], "--pad") == 0) pad = true;
        else if (std::strcmp(argv[a], "--pad-team") == 0 && a + 1 < argc && (std::strcmp(argv[a + 1], "0") == 0 ||
                                                                              std::strcmp(argv[a + 1], "1") == 0))
            pad = true, pad_team = argv[++a][0] == '1' ? 1 : 0;
        else if (std::strcmp(argv[a], "--weights") == 0) weights = true;
        else if (std::strcmp(argv[a], "--events") == 0) print_events = true;
        else if (std::strcmp(argv[a], "--until-caught") == 0) until_caught = true;
        else if (std::strcmp(argv[a], "--challenge") == 0 && a + 1 < argc) challenge_kind = std::strtol(argv[++a], nullptr, 10);
        else if (argv[a][0] != '-' && given < 2) numbers[given++] = std::strtoul(argv[a], nullptr, 10);
        else {
            std::fprintf(stderr,
                         "usage: zvk_sim_driver [SEED [TICKS]] [--race-at TICK] [--pad] [--pad-team TEAM] "
                         "[--weights] [--events] [--until-caught] [--challenge KIND]\n");
            return 2;
        }
    }
    const unsigned long seed = numbers[0], ticks = numbers[1];

    const zvk_sim::console::Console console = zvk_testing::match_console(weights);
    zvk_sim::world::Match m(console, static_cast<std::uint32_t>(seed));
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.use_spline(zvk_testing::trail_course());
    m.teams[pad_team].human = pad;
    m.start_toss();
    std::optional<zvk_sim::challenge::Challenge> challenge;
    if (challenge_kind) {
        const auto kind = static_cast<std::int32_t>(std::max(-2147483647L - 1, std::min(*challenge_kind, 2147483647L)));
        m = zvk_testing::challenge_match(kind, static_cast<std::uint32_t>(seed));
        challenge.emplace(kind);
        challenge->start(m);
    }
    std::size_t seen = challenge ? m.events.size() : 0;
    // Kept across ticks, as online play keeps it.
    zvk_sim::text::NumberMemo memo;
    for (unsigned long t = 0; t < ticks; ++t) {
        std::vector<zvk_sim::challenge::Event> told;
        if (challenge) {
            told = zvk_testing::owner_tick(m, *challenge, t);
        } else {
            if (race_at && t == *race_at) m.start_race();
            if (pad) m.teams[pad_team].input = pad_script(t);
            if (pad && m.race) m.race->seekers[pad_team].pad = scripted_pad(t);
            m.step();
        }
        bool caught = false;
        for (; seen < m.events.size(); ++seen) {
            const zvk_sim::world::Event& e = m.events[seen];
            if (e.kind != zvk_sim::world::EventKind::SeekerRace) {
                if (print_events)
                    std::printf("event %u %s %llu %llu %llu\n", e.tick, event_names[static_cast<std::size_t>(e.kind)],
                                static_cast<unsigned long long>(e.a), static_cast<unsigned long long>(e.b),
                                static_cast<unsigned long long>(e.c));
                continue;
            }
            const std::uint64_t kind = e.a % 256;
            caught = caught || kind == 2;
            if (print_events)
                std::printf("race %u %s %d %llu\n", e.tick, kind < 7 ? race_event_names[kind] : "?",
                            static_cast<int>(e.a / 256), static_cast<unsigned long long>(e.b));
        }
        for (const zvk_sim::challenge::Event& e : told)
            std::printf("challenge %lu %s\n", t, zvk_sim::challenge::text(e).c_str());
        std::printf("%016llx\n", static_cast<unsigned long long>(m.checksum(memo)));
        if (challenge) {
            const auto phase = challenge->phase;
            if (phase == zvk_sim::challenge::Phase::Done || phase == zvk_sim::challenge::Phase::TimedOut) break;
            continue;
        }
        if ((until_caught && caught) || m.finished) break;
    }
    return 0;
}
