// One tick's worth of the player operations the team update calls, on a
// mid-match state: both teams' evasion, both Rammets in flight, both plan
// redraws, the holder's shot options and a tackle try. Goal: under 20 us
// together, since they run every tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "testing/formotion_writer.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_sim/world.hpp"

namespace {

using namespace zvk_sim;

// Builds the state that the timed copies start from. It plays 400 ticks first, then puts the
// holder and the opposing chaser near each other by hand, so the scene does not depend on where
// play had taken them.
world::Match mid_match() {
    const console::Console console;
    world::Match m(console, 2024);
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.start_toss();
    for (int i = 0; i < 400; ++i) m.step();
    m.set_holder(m.teams[0].chasers[1]);
    m.players[*m.holder].pos = {-120, 20, 5};
    m.teams[0].active = m.holder;
    m.teams[1].active = m.teams[1].chasers[0];
    m.players[m.teams[1].chasers[0]].pos = {-110, 20, 0};
    // Starts a Rammet for each team and advances it 25 steps, so that one_tick finds both under
    // way.
    for (Index t = 0; t < 2; ++t) {
        m.start_rammet(t, false);
        for (int i = 0; i < 25; ++i) m.run_rammet(t);
    }
    return m;
}

// Changes the match it is given, random state included, so repeated calls on one match would drift
// away from the prepared scene.
void one_tick(world::Match& m) {
    for (Index t = 0; t < 2; ++t) {
        world::Team& team = m.teams[t];
        // Chaser 1 stands in as the carrier for both teams, though only team 0's is the holder.
        const world::Player& k = m.players[team.chasers[1]];
        // With two teams, 1 - t is the opponent. Its active player may be unset, and then the
        // chaser fields stay as Input made them.
        const auto& a = m.teams[1 - t].active;
        evade::Input in;
        in.sign = m.attack_sign(t);
        in.carrier_pos = k.pos;
        in.carrier_vel = k.vel;
        in.carrier_fwd = k.fwd;
        if (a) {
            in.chaser_pos = m.players[*a].pos;
            in.chaser_vel = m.players[*a].vel;
        }
        in.line = 97.5 * m.pitch_scale;
        in.dodge_ok = true;
        benchmark::DoNotOptimize(team.evade.update(m.rand, team.evade_probs, in));
    }
    m.run_rammet(0);
    m.run_rammet(1);
    for (Index t = 0; t < 2; ++t) passing::possession_redraw(m.teams[t].ai, m.rand, true, m.teams[t].plan);
    m.shot_options(0, m.teams[0].chasers[1]);
    const world::Player& d = m.players[m.teams[1].chasers[0]];
    const world::Player& h = m.players[m.teams[0].chasers[1]];
    // Team 1's chaser 0 tries to tackle team 0's chaser 1, the pair that mid_match placed
    // together.
    const tackle::Input ti{d.pos, d.fwd, {1, 0, 0}, h.pos, h.vel, m.teams[1].lunge_cone, m.teams[0].tackle.dodging};
    benchmark::DoNotOptimize(m.teams[1].tackle.tackle(ti));
}

void BM_PlayerOperations(benchmark::State& state) {
    const world::Match start = mid_match();
    // One copy for each of 64 iterations, so the cost of pausing the timer and copying matches
    // back comes once in 64 ticks rather than around each one.
    std::vector<world::Match> batch(64, start);
    std::size_t next = 0;
    for (auto _ : state) {
        // All copies are used up: restore them with the timer stopped, then start again at the
        // first.
        if (next == batch.size()) {
            state.PauseTiming();
            for (auto& m : batch) m = start;
            next = 0;
            state.ResumeTiming();
        }
        one_tick(batch[next++]);
    }
    state.SetLabel("goal: under 20 us per tick");
}
BENCHMARK(BM_PlayerOperations)->Unit(benchmark::kMicrosecond);

}  // namespace
