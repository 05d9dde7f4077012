#pragma once
// The renderer benchmarks' second scene: a seeded match on the synthetic
// game data past its kick-off, the stadium, hoops, flags, 14 riders and the
// balls as the match camera sees them.

#include <optional>

#include <benchmark/benchmark.h>
#include <vector>

#include "testing/arena_run.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_bench {

struct MatchScene {
    zvk_testing::TempDir library;
    zvk_testing::TempDir data;
    zvk_testing::ScopedEnv env;
    std::optional<zvk_testing::ArenaRun> run;
    std::vector<const zvk_render::GpuModel*> list;
    zvk_render::Camera camera;

    // Loaded and posed through `renderer`; exits the program when the data
    // does not load, as a benchmark without its scene measures nothing.
    explicit MatchScene(zvk_render::Renderer& renderer);

    // Each of the state's iterations times the CPU side of one frame of the
    // scene at 1280 x 720 through `renderer` (the first frame, which builds
    // the targets, is not timed; the GPU wait is not either).
    void time_frames(benchmark::State& state, zvk_render::Renderer& renderer) const;
};

}  // namespace zvk_bench
