// The sim command's work for a 60-second match from the synthetic game
// data: set-up, 1440 ticks, play-by-play and replay. Goal: under 200 ms.
#include <benchmark/benchmark.h>

#include "testing/game_data/game_data.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/sim/replay.hpp"
#include "zvk_game/sim/sim.hpp"

namespace {

void BM_SimMinute(benchmark::State& state) {
    // Declared before the Vfs opened on it, so the folder outlives the Vfs. Writing the files and
    // opening the Vfs both happen ahead of the loop and are not timed.
    const zvk_testing::TempDir dir;
    if (!zvk_testing::game_data::write_all(dir.path())) {
        state.SkipWithError("game data not written");
        return;
    }
    auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
    if (!vfs) {
        state.SkipWithError("game data does not open");
        return;
    }
    for (auto _ : state) {
        // Fresh strings for each iteration: the sinks hold references to them and only append, so
        // strings kept between iterations would grow with every match.
        std::string text, replay, frames;
        const zvk_game::sim::Sinks sinks{[&](std::string_view t) { text += t; }, [&](std::string_view r) { replay += r; },
                                         [&](std::string_view f) { frames += f; }};
        // The 1440 ticks are the 60 seconds at 24 ticks a second.
        if (auto ran = zvk_game::sim::run_match(*vfs, {"teams/England/team_1.cli", "teams/France/team_1.cli"}, "england",
                                                1440, false, sinks);
            !ran) {
            state.SkipWithError(ran.error().c_str());
            return;
        }
        // Joins the replay in its order, which is the replay text, then the frames, then the tail,
        // so the joining is timed as well.
        benchmark::DoNotOptimize(replay.append(frames).append(zvk_game::sim::replay_tail));
    }
    state.SetLabel("goal: under 200 ms");
}
BENCHMARK(BM_SimMinute)->Unit(benchmark::kMillisecond);

}  // namespace
