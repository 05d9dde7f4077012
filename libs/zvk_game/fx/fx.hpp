#pragma once
// The match's effects: what Fx::load reads once per match scene from the
// effect folders, the running state that `update` advances each frame, and
// the quads each view draws of them.
//
// Threads: main thread only, owned by the match scene; `load` keeps no state
// between calls.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/fx/actors.hpp"
#include "zvk_game/fx/blocks.hpp"
#include "zvk_game/fx/goal_render.hpp"
#include "zvk_game/fx/material.hpp"
#include "zvk_game/fx/ring.hpp"
#include "zvk_render/effects.hpp"
#include "zvk_render/gpu.hpp"

namespace zvk_game::fx {

struct Burst {
    Actor actor;
    std::size_t geom = 0;
    float age = 0;
};

struct Particle {
    std::optional<Actor> actor;  // absent: stays where it was emitted
    std::size_t descriptor = 0;
    Vec3 origin{};
    Vec3 right{}, up{}, forward{};  // heading at emission
    Vec3 position{}, velocity{}, acceleration{};
    float size = 0, size_vel = 0, size_acc = 0;
    float rot = 0, rot_vel = 0, rot_acc = 0;  // degrees
    float life = 0, age = 0;
};

struct TrailPoint {
    Vec3 centre{};
    Vec3 half_width{};  // centre to the right edge
    float time = 0;
    float distance = 0;  // along the centres from the list's first point
};

// One corner of an effect quad as the drawing code hands it over.
struct Corner {
    Vec3 position{};
    std::array<float, 2> uv{};
};

// Lists that outside numbers could grow without end keep their newest this many.
inline constexpr std::size_t kMaxLive = 4000;
inline constexpr std::size_t kMaxEmitted = 64;  // per emitter and update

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
    std::vector<Particle> particles;  // oldest first
    std::vector<Burst> bursts;        // in start order
    std::map<std::pair<std::size_t, Actor>, float> emission_credit;  // (descriptor, actor)
    std::map<std::pair<std::size_t, Actor>, bool> geom_active;       // (geom, actor)
    // Lower-cased texture name to its effect texture id; none when not found.
    std::unordered_map<std::string, std::optional<std::uint64_t>> textures;
    // (trail, actor) to its points, oldest first; a deque, since a full list
    // drops its oldest point every update.
    std::map<std::pair<std::size_t, Actor>, std::deque<TrailPoint>> trail_points;
    bool goal_active = false;
    Vec3 goal_position{};
    float goal_start = 0;
    std::uint32_t rng = 0x12345678;
    float clock = 0;

    // Never fails; prints only the ring model's load error and, with
    // ZVK_FX_DEBUG set, the TRAIL debug lines.
    static Fx load(const zvk_assets::vfs::Vfs& vfs, std::string_view stadium, std::string_view hoops);

    // One step of the running state; dt is held to [0, 0.25] s.
    void update(std::span<const ActorState> actors, float dt);

    // Reads and uploads every texture the effects name, once per name.
    void preload(const zvk_render::Gpu& gpu, zvk_render::effects::Effects& effects, const zvk_assets::vfs::Vfs& vfs);
    // The same with the upload handed in, so the lookups run without a GPU.
    using Upload = std::function<void(std::uint64_t id, const zvk_assets::texture::Texture&)>;
    void preload(const zvk_assets::vfs::Vfs& vfs, const Upload& upload);

    // One quad per stage whose texture is known; a quad that would hold a
    // value that is not finite is left out.
    void push_stages(std::vector<zvk_render::effects::EffectQuad>& out, std::span<const Stage> stages,
                     const std::array<Corner, 4>& corners, const std::array<Rgba, 4>& colours) const;

    // The view's quads: geoms, goal effect, trails, particles.
    std::vector<zvk_render::effects::EffectQuad> quads(const zvk_render::Camera& camera,
                                                       std::span<const ActorState> actors) const;
    // Appends the challenge ring turned towards the camera; nothing for a
    // scale that is not a finite number above 0.
    void ring(std::vector<zvk_render::effects::EffectQuad>& out, const zvk_render::Camera& camera,
              const Vec3& position, const Rgba& colour, float scale) const;
};

}  // namespace zvk_game::fx
