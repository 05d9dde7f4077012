#pragma once
// The 3-D scene of one match: the stadium dressed for drawing, one animated
// model per player, the balls and the Whisket, and the first snapshot of
// the match. Loading never fails as a whole: what cannot be loaded is told
// on the log, one line each, and left out.
//
// Main thread.

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "zvk_anim/clip.hpp"
#include "zvk_anim/control.hpp"
#include "zvk_anim/pose.hpp"
#include "zvk_anim/rig.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/arena/match_spec.hpp"
#include "zvk_game/face.hpp"
#include "zvk_game/flyer/flyer.hpp"
#include "zvk_game/stadium/flags.hpp"
#include "zvk_game/stadium/lights.hpp"
#include "zvk_game/stadium/look.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/renderer.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::arena {

using Vec3d = std::array<double, 3>;

struct Flyer {
    zvk_render::GpuModel model;
    std::optional<zvk_game::face::Face> face;
    std::optional<zvk_anim::Rig> rig;
    zvk_anim::pose::Pose pose;
    std::optional<zvk_game::flyer::Flyer> flight;  // none for a model without a skeleton
};

struct ClipSet {
    std::vector<zvk_anim::control::SetClip> clips;
};

struct WhisketModel {
    zvk_render::GpuModel model;
    std::optional<zvk_anim::Rig> rig;
    std::optional<zvk_anim::Clip> flutter;
};

struct Snapshot {
    std::optional<Vec3d> whisket;  // while the seeker race runs
    std::vector<Vec3d> positions;  // player order
    std::vector<Vec3d> forwards;
    Vec3d lobbet{};
    std::array<Vec3d, 2> rammets{};

    static Snapshot of(const zvk_sim::world::Match& match);
};

struct Request {
    std::size_t player = 0;
    std::vector<zvk_game::flyer::Clip> clips;
};

namespace requests {

Request one(std::size_t player, std::string clip);
// The second name when the point (x, z) lies on the player's positive side.
Request left_or_right(std::size_t player, const Vec3d& position, const Vec3d& forward, std::string first,
                      std::string second, double x, double z);

}  // namespace requests

struct Arena {
    std::vector<zvk_render::GpuModel> sky;
    std::vector<zvk_render::GpuModel> stadium;
    std::vector<zvk_render::GpuModel> extras;
    std::vector<zvk_render::GpuModel> crowd;
    std::vector<zvk_render::GpuModel> hoops;
    zvk_game::stadium::Flags flags;
    std::optional<zvk_game::stadium::Lights> lights;
    float far = 0;
    std::vector<std::optional<Flyer>> flyers;
    std::optional<zvk_render::GpuModel> lobbet;
    std::array<std::optional<zvk_render::GpuModel>, 2> rammets;
    std::optional<WhisketModel> whisket;
    Snapshot snapshot;

    // The box the light probes fill: the hoops' extremes widened by 60 from
    // height 1 to 60 when the hoops span more than 50 units in x or z, else
    // the stadium models' probe box.
    std::optional<zvk_game::stadium::Box> probe_bounds(const std::array<zvk_sim::shooting::Hoop, 6>& hoops) const;

    // In the remastered look only: the stadium's lights on the renderer,
    // then the renderer's probes baked over `probe_bounds` of the match's
    // hoops against the sky, stadium, scenery, hoop and flag models.
    void bake_probes(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                     const zvk_sim::world::Match& match) const;

    static Arena load(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                      const MatchSpec& spec, const zvk_sim::world::Match& match, std::ostream& log);
};

// "keeper", "chaser1".."chaser3", "beater1", "beater2", else "seeker".
std::string role_name(const zvk_sim::world::Match& match, std::size_t player);

}  // namespace zvk_game::arena
