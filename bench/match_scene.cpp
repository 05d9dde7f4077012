/*
 * Opens a seeded match on its own data and settings, steps it on and gathers pointers to the
 * models that a frame draws. The constructor does all the loading and posing, so time_frames only
 * draws the same list again and again from the one camera it kept. The list points into the arena
 * held by run, so run must stay in place while the list is in use.
 */
#include "bench/match_scene.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/shared_gpu.hpp"
#include "zvk_render/offscreen.hpp"

namespace zvk_bench {

MatchScene::MatchScene(zvk_render::Renderer& renderer) {
    // No player's packs or settings: the look is the renderer's own.
    env.set("ZVK_LIBRARY", (library.path() / "library").string());
    env.set("ZVK_PROFILE", std::nullopt);
    env.set("ZVK_SETTINGS", (library.path() / "settings.ron").string());
    auto& gpu = shared_gpu();
    auto opened = zvk_testing::ArenaRun::open(data.path(), gpu, renderer, 7);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        std::exit(1);
    }
    run.emplace(std::move(*opened));
    run->step(96);
    camera = run->frame(gpu, renderer, 0.5f);
    auto& arena = run->arena;
    arena.scenery_models(list);
    for (const auto& flyer : arena.flyers)
        if (flyer) list.push_back(&flyer->model);
    if (arena.lobbet) list.push_back(&*arena.lobbet);
    for (const auto& rammet : arena.rammets)
        if (rammet) list.push_back(&*rammet);
    if (arena.flyers.size() != 14) {
        std::fprintf(stderr, "the match has %zu riders, not 14\n", arena.flyers.size());
        std::exit(1);
    }
}

void MatchScene::time_frames(benchmark::State& state, zvk_render::Renderer& renderer) const {
    auto& gpu = shared_gpu();
    auto target = zvk_render::Offscreen::create(gpu.device, 1280, 720);
    target.render(gpu, renderer, camera, list);
    (void)gpu.device.poll(gpu::PollType::Wait);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        target.render(gpu, renderer, camera, list);
        const auto end = std::chrono::steady_clock::now();
        // Only the span up to the return of render counts. The wait after it keeps one frame's GPU
        // work from running into the next frame's timing.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
}

}  // namespace zvk_bench
