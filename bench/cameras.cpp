// The match scene's cameras: they step every tick (41.7 ms) and blend every
// frame, so a tick of all three, even a settling one, must stay small.
#include <benchmark/benchmark.h>

#include <vector>

#include "zvk_game/matchcam/camera.hpp"
#include "zvk_game/matchcam/seekercam.hpp"
#include "zvk_game/matchcam/shots.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_sim/world.hpp"

namespace {

using zvk_game::scene_math::Vec3;

void BM_CameraTick(benchmark::State& state) {
    zvk_sim::world::Match m(zvk_sim::console::Console{}, 2024);
    m.challenge = 1;  // the passing challenge keeps two chasers in frame
    m.holder = m.teams[0].chasers[0];
    m.start_toss();
    zvk_game::matchcam::MatchCamera cam;
    zvk_game::seekercam::SeekerCam seeker;
    zvk_game::shots::Shots shots;
    zvk_game::seekercam::Inputs race;
    race.vel = {30, 1, 4};
    race.speed = 30.3f;
    race.heading = {1, 0, 0};
    race.human = race.main = true;
    for (auto _ : state) {
        cam.cut = true;  // every step a settling one: 60 framing calls
        const auto in = zvk_game::matchcam::Inputs::of(m, 0);
        const auto live = cam.step(*in);
        benchmark::DoNotOptimize(seeker.step(race));
        benchmark::DoNotOptimize(shots.tick(m));
        benchmark::DoNotOptimize(shots.view(m, 0, live));
    }
    state.SetLabel("goal: under 50 us per tick");
}
BENCHMARK(BM_CameraTick)->Unit(benchmark::kMicrosecond);

void BM_FrameFivePoints(benchmark::State& state) {
    zvk_game::matchcam::MatchCamera cam;
    const std::vector<Vec3> points{{10, 2, 30}, {-20, 5, 40}, {60, 3, 10}, {0, 0, -30}, {5, 8, 50}};
    for (auto _ : state) benchmark::DoNotOptimize(cam.frame(points, {0, 2, 0}, {0, 0, 1}, false));
    state.SetLabel("goal: under 50 us per call");
}
BENCHMARK(BM_FrameFivePoints)->Unit(benchmark::kMicrosecond);

}  // namespace
