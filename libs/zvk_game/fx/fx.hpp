#pragma once
// The match's effects: what Fx::load reads once per match scene from the
// effect folders, and the running state the effects update owns (empty
// here).
//
// Threads: `load` keeps no state between calls.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/fx/blocks.hpp"
#include "zvk_game/fx/goal_render.hpp"
#include "zvk_game/fx/material.hpp"
#include "zvk_game/fx/ring.hpp"

namespace zvk_game::fx {

struct Fx {
    std::vector<Geom> geoms;
    std::vector<Trail> trails;
    std::vector<Descriptor> descriptors;
    std::vector<RingTri> ring_tris;
    std::array<std::string, 6> folders;
    // lobbet_normal, lobbet_held, rammet_normal
    std::array<std::optional<Material>, 3> ball_materials;
    std::optional<Material> ring_material;
    GoalRender goal_render;

    // Running state.
    double clock = 0;
    std::uint32_t rng = 0x12345678;

    // Never fails; prints only the ring model's load error and, with
    // ZVK_FX_DEBUG set, the TRAIL debug lines.
    static Fx load(const zvk_assets::vfs::Vfs& vfs, std::string_view stadium, std::string_view hoops);
};

}  // namespace zvk_game::fx
