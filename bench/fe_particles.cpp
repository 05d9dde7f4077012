// One frame of the front end's particles with the pool full: 128 live
// particles of 8 emitters, each drawn as a spark, as the screen drawing
// runs it every 41.7 ms frame. The goal is at most 50 us per frame.

#include <benchmark/benchmark.h>

#include "testing/fe_scene.hpp"

namespace {

void BM_ParticlesFrame(benchmark::State& state) {
    zvk_testing::fe_scene::Scene scene;
    scene.layer();
    const std::size_t image = scene.add(zvk_vrell::layer::Kind::Sprite, std::nullopt, 0, 1);
    scene.at(image).set_slot(0xBC, 3);
    std::vector<std::size_t> emitters;
    for (std::uint32_t k = 0; k < 8; ++k) {
        const std::size_t e = scene.add(zvk_vrell::layer::Kind::Particles, std::nullopt, 0, 10 + k);
        auto& o = scene.at(e);
        o.set_slot(0xBC, 1);
        o.set_slot_f32(0xC4, 24.0f * 16);  // 16 a frame: the pool fills at once
        o.set_slot_f32(0xCC, 1.0e6f);      // and stays full
        o.set_slot_f32(0xD4, 0.5f);
        o.set_slot_f32(0xD8, 4.0f);
        o.set_slot_f32(0xE0, 0.1f);
        o.set_slot_f32(0xE4, 30.0f);
        o.set_slot_f32(0xE8, 10.0f);
        o.set_slot_f32(0xEC, 1.0f);
        o.set_slot_f32(0xF4, 1.0f);
        o.set_slot_f32(0xFC, 0.5f);
        o.set_slot_f32(0x100, -0.01f);
        o.set_slot_f32(0x108, 9.8f);
        o.set_slot(0x10C, static_cast<std::uint32_t>(image + 1));
        emitters.push_back(e);
    }
    std::size_t sparks = scene.host.particles_frame(emitters).size();
    for (auto _ : state) {
        auto frame = scene.host.particles_frame(emitters);
        sparks = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    if (sparks != 128) state.SkipWithError("the pool is not full");
    state.SetLabel("goal: at most 50 us per frame of 128 particles");
}
BENCHMARK(BM_ParticlesFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
