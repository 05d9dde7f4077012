// How many generator steps each player operation takes, per branch: peers
// only stay in step when every call draws exactly as often.
#include <gtest/gtest.h>

#include <functional>

#include "zvk_sim/test_rand.hpp"
#include "zvk_sim/world.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

using zvk_sim::testing::after;

// Each case starts from a fresh Match with the same seed and compares whole generator states, so a
// call that draws once too often fails just like one that draws too little.
TEST(Draws, PerOperationAndBranch) {
    struct Case {
        const char* what;
        std::function<void(Match&)> setup;
        std::function<void(Match&)> call;
        int steps;
    };
    const auto none = [](Match&) {};
    const Case cases[] = {
        {"free pass", [](Match& m) {
             // Shifts the holder's fellow chasers 50 units towards +z, away from the aim {0, 0,
             // -1}; this branch costs two draws, the pass in the cone none.
             for (Index c : m.teams[0].chasers)
                 if (c != *m.holder) m.players[c].pos[2] += 50;
         },
         [](Match& m) { m.aim(0, *m.holder, {0, 0, -1}, 0.5); }, 2},
        {"pass in the cone", none, [](Match& m) { m.aim(0, *m.holder, {1, 0, -1}, 0.5); }, 0},
        {"defence roll", none, [](Match& m) { m.defence_roll(0); }, 1},
        {"defence roll, seeker game", [](Match& m) { m.power_bar.seeker_game = true; },
         [](Match& m) { m.defence_roll(1); }, 1},
        {"special tackle end", [](Match& m) {
             // Differs from the pursuit case only in the first SpecialRun value: 1 costs one draw
             // here, 3 costs none there.
             m.teams[1].active = m.teams[1].chasers[0];
             m.teams[1].special_tackle = SpecialRun{1, 0, 0, true, false};
         },
         [](Match& m) { m.run_special_tackle(1); }, 1},
        {"special tackle pursuit", [](Match& m) {
             m.teams[1].active = m.teams[1].chasers[0];
             m.teams[1].special_tackle = SpecialRun{3, 0, 0, true, false};
         },
         [](Match& m) { m.run_special_tackle(1); }, 0},
        {"shot in the close zone", [](Match& m) { m.players[*m.holder].pos = {-140, 20, 0}; },
         [](Match& m) { m.shot_options(0, *m.holder); }, 2},
        {"shot without a keeper to aim past", [](Match& m) {
             // Same spot as the case before, but with the opposing keeper absent the call draws
             // once instead of twice.
             m.players[*m.holder].pos = {-140, 20, 0};
             m.players[m.teams[1].keeper].present = false;
         },
         [](Match& m) { m.shot_options(0, *m.holder); }, 1},
        {"shot from the far zone", [](Match& m) { m.players[*m.holder].pos = {-80, 20, 30}; },
         [](Match& m) { m.shot_options(0, *m.holder); }, 1},
        {"Rammet run", [](Match& m) { m.start_rammet(1, false); }, [](Match& m) { m.run_rammet(1); }, 0},
        {"dodge", none, [](Match& m) { m.start_dodge(0, *m.holder, 6); }, 0},
    };
    for (const Case& c : cases) {
        Match m(console::Console{}, 77);
        c.setup(m);
        // Copied after setup, so draws made while preparing the branch, as start_rammet might,
        // don't count towards steps.
        const rng::Rand before = m.rand;
        c.call(m);
        EXPECT_EQ(m.rand, after(before, c.steps)) << c.what;
    }
}

}  // namespace
