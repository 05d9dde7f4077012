/*
 * Drives the fade tick by tick over hand-made match events and checks its phases, their lengths
 * and the tick on which play restarts. Each case has its own match and fade, and the match is
 * never stepped, so only the events put in here move the phases.
 */
#include "zvk_game/restart/restart.hpp"

#include <gtest/gtest.h>

#include "testing/match_console.hpp"

namespace {

using zvk_game::restart::Phase;
using zvk_game::restart::Restart;
using zvk_sim::world::EventKind;

zvk_sim::world::Event event(EventKind kind, std::uint32_t tick) {
    zvk_sim::world::Event e;
    e.kind = kind;
    e.tick = tick;
    return e;
}

struct Ticks {
    zvk_sim::world::Match match{zvk_testing::match_console(false), 1};
    Restart restart;
    // Ticks until the phase changes, with `busy` as given; how many ran.
    int until_change(bool busy, int most = 1000) {
        const Phase before = restart.phase;
        // Counting from 1 includes the tick that makes the change; -1 means the phase held for all
        // the ticks allowed.
        for (int i = 1; i <= most; ++i) {
            restart.tick(match, busy);
            if (restart.phase != before) return i;
        }
        return -1;
    }
};

TEST(Restart, AGoalFadesOutWaitsForTheKickOffAndAnIdleQueueThenFadesIn) {
    Ticks t;
    t.match.events.push_back(event(EventKind::Goal, 5));
    EXPECT_FALSE(t.restart.tick(t.match, false));
    EXPECT_EQ(t.restart.phase, Phase::FadingOut);
    // The tick that saw the goal was the first, so 1 + 17 makes 18.
    EXPECT_EQ(t.until_change(false), 17);  // 18 in all
    EXPECT_EQ(t.restart.phase, Phase::Dark);
    // Dark holds without the kick-off, and with it while busy.
    EXPECT_EQ(t.until_change(false, 30), -1);
    t.match.events.push_back(event(EventKind::Restart, 40));
    EXPECT_EQ(t.until_change(true, 30), -1);
    // The kick-off was scanned during a busy tick and is not scanned again, so pending has to
    // remember it until the cutscene ends.
    EXPECT_TRUE(t.restart.pending);
    EXPECT_TRUE(t.restart.tick(t.match, false));
    EXPECT_EQ(t.restart.phase, Phase::FadingIn);
    EXPECT_EQ(t.until_change(false), 12);
    EXPECT_EQ(t.restart.phase, Phase::Idle);
}

TEST(Restart, AMoveOfTheGoalsTickGoesDarkAtOnce) {
    struct Case {
        std::vector<zvk_sim::world::Event> events;
        Phase phase;
    };
    // What counts is that the move and the goal share a tick, not their order in the list; a move
    // on tick 6 does not darken a goal on tick 7.
    const Case cases[] = {
        {{event(EventKind::SpecialMove, 7), event(EventKind::Goal, 7)}, Phase::Dark},
        {{event(EventKind::Goal, 7), event(EventKind::UberMove, 7)}, Phase::Dark},
        {{event(EventKind::SpecialMove, 6), event(EventKind::Goal, 7)}, Phase::FadingOut},
        {{event(EventKind::Restart, 7)}, Phase::Idle},
    };
    for (const Case& c : cases) {
        Ticks t;
        t.match.events = c.events;
        t.restart.tick(t.match, false);
        EXPECT_EQ(t.restart.phase, c.phase) << c.events.size();
        EXPECT_EQ(t.restart.seen, c.events.size());
        EXPECT_FALSE(t.restart.pending);
    }
}

TEST(Restart, AShortenedEventListIsNotReadPastItsEnd) {
    Ticks t;
    t.restart.seen = 50;
    t.match.events.push_back(event(EventKind::Goal, 1));
    // The goal lies before the 50 events counted as seen, so it starts no fade, and seen drops to
    // the new length.
    t.restart.tick(t.match, false);
    EXPECT_EQ(t.restart.phase, Phase::Idle);
    EXPECT_EQ(t.restart.seen, 1u);
}

}  // namespace
