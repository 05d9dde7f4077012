// A computer-played front-end match on the synthetic game data, 100 s of
// it a run: the run's frames (pads, steps, events into cutscene requests,
// the restart fade; the live game's pops of the queue stood in for by
// emptying it) against the simulation's own steps of the same match, as
// many as the run made. Both give microseconds per simulation step; the
// run may add at most 10 %.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "testing/fematch_run.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/temp_dir.hpp"

namespace {

constexpr std::uint64_t kFrames = 2400;

using Clock = std::chrono::steady_clock;

// The run's frames, the live game's pops stood in for; how many stepped.
std::uint64_t run_frames(zvk_game::fematch::MatchRun& run, zvk_frontend::session::Flow& flow) {
    std::uint64_t steps = 0;
    for (std::uint64_t frame = 1; frame <= kFrames; ++frame) {
        if (run.tick(flow, frame, {1, 0})) ++steps;
        run.queue.clear();
    }
    return steps;
}

struct Fixture {
    zvk_testing::TempDir library;
    std::unique_ptr<zvk_testing::fematch::Harness> harness;
    std::uint64_t run_steps = 0;  // in kFrames frames: the simulation alone steps as often
    Fixture() {
        setenv("ZVK_LIBRARY", library.path().c_str(), 1);
        unsetenv("ZVK_NO_CUTSCENES");
        unsetenv("ZVK_MATCH_SPEED");
        const auto& data = zvk_testing::game_data::shared_folder();
        if (!data) {
            std::fprintf(stderr, "game data: %s\n", data.error().c_str());
            return;
        }
        harness = zvk_testing::fematch::Harness::create(*data);
        if (!harness) return;
        harness->start(7);
        zvk_game::fematch::MatchRun run = *harness->run;
        run_steps = run_frames(run, *harness->flow);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Times `steps_of` (a fresh copy of the started run -> simulation steps
// made) in every iteration, the copy left out of the time.
template <class Work>
void per_step(benchmark::State& state, Work steps_of) {
    auto& f = fixture();
    if (!f.harness) return state.SkipWithError("no synthetic front end");
    std::uint64_t steps = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        zvk_game::fematch::MatchRun run = *f.harness->run;
        const auto begin = Clock::now();
        steps += steps_of(run, f);
        spent += Clock::now() - begin;
        benchmark::DoNotOptimize(run.match.tick);
    }
    const double us = std::chrono::duration<double, std::micro>(spent).count();
    state.counters["us_per_step"] = steps ? us / static_cast<double>(steps) : 0.0;
}

void BM_MatchStep(benchmark::State& state) {
    per_step(state, [](zvk_game::fematch::MatchRun& run, const Fixture& f) {
        for (std::uint64_t i = 0; i < f.run_steps; ++i) run.match.step();
        return f.run_steps;
    });
    state.SetLabel("goal: none, the base of the run's");
}
BENCHMARK(BM_MatchStep)->Unit(benchmark::kMillisecond);

void BM_RunTick(benchmark::State& state) {
    per_step(state, [](zvk_game::fematch::MatchRun& run, const Fixture& f) { return run_frames(run, *f.harness->flow); });
    state.SetLabel("goal: us_per_step at most 1.10 x MatchStep's");
}
BENCHMARK(BM_RunTick)->Unit(benchmark::kMillisecond);

}  // namespace
