#pragma once
// A seeded match on the synthetic game data followed by its arena as a
// runner follows it: `ticked` after every simulation step, and chosen
// frames drawn between two ticks into an offscreen target.

#include <cstdint>
#include <filesystem>
#include <string>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_game/arena/arena.hpp"
#include "zvk_game/arena/match_spec.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/offscreen.hpp"
#include "zvk_render/renderer.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_testing {

struct ArenaRun {
    zvk_assets::vfs::Vfs vfs;
    zvk_sim::world::Match match;
    zvk_game::arena::Arena arena;
    std::string log;  // what loading told

    // Writes the game data under `root`, starts England v France in the
    // "england" stadium with `seed` and loads its arena. The caller sets up
    // the process's pack library first, as for any arena.
    static zvk_core::Result<ArenaRun, std::string> open(const std::filesystem::path& root, const zvk_render::Gpu& gpu,
                                                        zvk_render::Renderer& renderer, std::uint32_t seed);

    // The match's time in seconds: its ticks / 24.
    double time() const { return match.tick / 24.0; }
    // `ticks` simulation steps, each followed by `Arena::ticked`.
    void step(std::uint32_t ticks = 1);
    // `Arena::frame` at alpha of the way to the next tick, frame time
    // time() + alpha / 24.
    zvk_render::Camera frame(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, float alpha);
    // That frame drawn into the whole target with `Arena::draw_world`.
    zvk_render::Camera draw(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                            const zvk_render::Offscreen& target, float alpha);
};

}  // namespace zvk_testing
