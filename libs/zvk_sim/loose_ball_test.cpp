#include <gtest/gtest.h>

#include "testing/formotion_writer.hpp"
#include "testing/match_console.hpp"
#include "testing/trail_builder.hpp"
#include "zvk_sim/walls.hpp"
#include "zvk_sim/world.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

Match tossed(const console::Console& console, std::uint32_t seed) {
    Match m(console, seed);
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.use_spline(zvk_testing::trail_course());
    m.start_toss();
    return m;
}

struct Knock {
    const char* name;
    Vec3 at;
    Vec3 push;
};

// A team 0 carrier knocked towards the end line, out over the oval, and
// softly in midfield: the ball must come to rest where team 1 can take it.
TEST(LooseBall, KnockedBallIsTakenByTheOtherTeam) {
    const walls::Walls pitch_walls = walls::Walls::pitch(225, 85);
    const Knock knocks[] = {
        {"towards the end line", {-85, 21, 20}, {-60, 0, 0}},
        {"over the oval", {-60, 21, 30}, {0, 0, 60}},
        {"midfield", {10, 21, 5}, {8, 0, 4}},
    };
    for (const Knock& k : knocks) {
        SCOPED_TRACE(k.name);
        Match m = tossed(console::Console{}, 3);
        m.kick_off.reset();
        m.flight.reset();
        const Index v = m.teams[0].chasers[0];
        m.players[v].pos = k.at;
        m.players[v].vel = {0, 0, 0};
        m.set_holder(v);
        m.teams[0].active = v;
        m.teams[0].hit = std::pair{v, k.push};
        m.step();
        ASSERT_TRUE(m.flight);
        const auto* loose = std::get_if<flight::Loose>(&m.flight->kind);
        ASSERT_TRUE(loose);
        const Vec3 full = scale(k.push, 0.5);
        const Vec3 rest = add(m.flight->from, loose->vel);
        // Along the push, never beyond it, and clear of the chasers' walls.
        EXPECT_NEAR(loose->vel[0] * full[2], loose->vel[2] * full[0], 1e-9);
        EXPECT_LE(dot(loose->vel, full), dot(full, full));
        for (const walls::Wall& w : pitch_walls.list) {
            if (w.group == 0 || w.group == 1) {
                EXPECT_LT(walls::measure(w, rest[0], rest[2]).depth, 0) << rest[0];
            }
        }
        if (len(add(k.at, full)) < 50) {
            EXPECT_EQ(loose->vel, full);
        }

        for (int i = 0; i < 2400 && !m.holder; ++i) m.step();
        EXPECT_TRUE(m.holder) << "nobody took the ball";
        if (m.holder) {
            EXPECT_EQ(m.players[*m.holder].team, 1u);
        }
    }
}

// Seeds whose matches under the defence weights once stalled on a ball
// knocked loose out of everybody's reach.
TEST(LooseBall, WeightsMatchesPlayToTheCatch) {
    const console::Console console = zvk_testing::match_console(true);
    for (std::uint32_t seed : {1234u, 4321u}) {
        SCOPED_TRACE(seed);
        Match m = tossed(console, seed);
        bool knocked = false;
        for (int i = 0; i < 40000 && !m.finished; ++i) m.step();
        for (const Event& e : m.events) knocked = knocked || e.kind == EventKind::KnockLoose;
        EXPECT_TRUE(knocked);
        EXPECT_TRUE(m.finished);
    }
}

}  // namespace
