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
#include "zvk_game/flyer/flyer.hpp"
#include "zvk_game/fx/fx.hpp"
#include "zvk_game/matchcam/camera.hpp"
#include "zvk_game/matchcam/seekercam.hpp"
#include "zvk_game/matchcam/shots.hpp"
#include "zvk_game/matchcam/view.hpp"
#include "zvk_game/models/face.hpp"
#include "zvk_game/stadium/flags.hpp"
#include "zvk_game/stadium/lights.hpp"
#include "zvk_game/stadium/look.hpp"
#include "zvk_render/effects.hpp"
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

// "f", "r", "b" or "l": where (x, z) lies seen from the player.
const char* quadrant(const Vec3d& position, const Vec3d& forward, double x, double z);
// The requests one event gives, `previous` being the snapshot before the
// tick (the Lobbet's position the catch clips turn to).
std::vector<Request> of_event(const zvk_sim::world::Match& match, const zvk_sim::world::Event& event,
                              const Snapshot& previous);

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
    zvk_game::fx::Fx fx;
    std::optional<zvk_render::effects::Effects> effects;

    // What the ticks keep for drawing between them and for the effects.
    Snapshot previous;  // the snapshot before `snapshot`
    std::optional<std::size_t> goal_hoop;
    bool kick_off = false;
    std::optional<std::size_t> view_team;
    struct Highlight {
        bool active = false, possession = false, in_goal_area = false;
    };
    std::vector<Highlight> highlights;  // per player, carried from call to call
    struct ViewPair {
        zvk_game::matchcam::View previous, current;
    };
    std::optional<ViewPair> views;  // the main view's last two
    zvk_game::flyer::Tunings tunings;
    std::optional<double> last_advance;  // seconds the flyers are animated up to
    std::size_t event_cursor = 0;        // the match's events read so far
    // Per team: the tick its seeker was last hit, and last barged.
    std::array<std::optional<std::uint32_t>, 2> hit_ticks{}, barge_ticks{};
    std::size_t camera_team = 0;  // the side the main camera followed last
    bool hold = false;            // set by the owner: the cameras stand still
    zvk_game::matchcam::MatchCamera camera;
    std::optional<zvk_game::seekercam::SeekerCam> seeker;
    // The main view's look before a camera shot replaced it: the steering's frame.
    std::optional<zvk_game::matchcam::Vec3> control_dir;
    struct Split {
        zvk_game::matchcam::MatchCamera camera;
        std::optional<zvk_game::seekercam::SeekerCam> seeker;
        std::optional<ViewPair> views;
        std::vector<zvk_render::effects::EffectQuad> quads;
    };
    std::optional<Split> split;  // team 1's view while both teams are human
    std::vector<zvk_render::effects::EffectQuad> quads;  // the main view's effects, per frame
    struct Ring {
        zvk_game::fx::Vec3 centre{};
        float radius = 0;
        zvk_game::fx::Rgba colour{};
    };
    std::vector<Ring> rings;  // the owner's challenge rings, drawn in every view
    std::optional<double> last_frame;  // seconds of the last drawn frame: the effects' step
    zvk_game::shots::Shots shots;

    // The box the light probes fill: the hoops' extremes widened by 60 from
    // height 1 to 60 when the hoops span more than 50 units in x or z, else
    // the stadium models' probe box.
    std::optional<zvk_game::stadium::Box> probe_bounds(const std::array<zvk_sim::shooting::Hoop, 6>& hoops) const;

    // Positions between the previous and the current snapshot; a player
    // missing from one takes the match's position.
    zvk_game::fx::Vec3 player_position(const zvk_sim::world::Match& match, std::size_t player, float alpha) const;

    // The effects' picture of the match now, one state per actor; the
    // Lobbet at `lobbet`, the others interpolated by alpha (held to 0..1).
    std::vector<zvk_game::fx::ActorState> fx_actors(const zvk_sim::world::Match& match,
                                                    const zvk_game::fx::Vec3& lobbet, float alpha);

    // The drawn Whisket: at the picture's anchor for the race's first 2.2 s,
    // then gliding to its simulated place; none without a Whisket snapshot.
    std::optional<zvk_game::fx::Vec3> whisket_position(const zvk_sim::race::Race* race, std::int32_t race_ticks,
                                                       float alpha) const;

    // Brings every animated flyer to time t in steps of at most one tick;
    // time never runs back.
    void advance(double t);

    // Once after every simulation step, `time` being the match's ticks / 24.
    void ticked(const zvk_sim::world::Match& match, double time);

    // Steps the cameras once: the main view and, with split screen, team 1's.
    void step_camera(const zvk_sim::world::Match& match);

    // Brings the scene to frame time t, alpha of the way from the previous
    // tick to the latest: flags, materials, flyers, faces, balls, the
    // Whisket and the effects. Gives the main view's camera.
    zvk_render::Camera frame(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                             const zvk_sim::world::Match& match, float alpha, double t);

    // The stadium alone at time t, animated, for drawing behind the front
    // end: the sky and the crowd boxes with `crowd_box` (when there are
    // any), else the sky, stadium, scenery, hoops and enabled flags.
    std::vector<const zvk_render::GpuModel*> scenery(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                                     bool crowd_box, double t);

    // Appends the sky, stadium, scenery, hoop and (while enabled) flag models.
    void scenery_models(std::vector<const zvk_render::GpuModel*>& out) const;

    // The cameras `draw_world` draws with: `camera` with the pack's far
    // distance, and with split screen team 1's view at alpha, each of the
    // two with the field of view narrowed to its half of the picture.
    struct Cameras {
        zvk_render::Camera main;
        std::optional<zvk_render::Camera> second;
    };
    Cameras view_cameras(const zvk_render::Camera& camera, float alpha) const;

    // Draws the world and the effect quads: one view, or with split
    // screen the main view in the upper half and team 1's in the lower.
    void draw_world(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const gpu::TextureView& colour,
                    const gpu::TextureView& depth, std::uint32_t width, std::uint32_t height,
                    const zvk_sim::world::Match& match, const zvk_render::Camera& camera, float alpha) const;

    // In the remastered look only: the stadium's lights on the renderer,
    // then the renderer's probes baked over `probe_bounds` of the match's
    // hoops against the sky, stadium, scenery, hoop and flag models.
    void bake_probes(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                     const zvk_sim::world::Match& match) const;

    static Arena load(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                      const MatchSpec& spec, const zvk_sim::world::Match& match, std::ostream& log);
};

// The camera of a view pair blended at alpha: near 0.25, far 2000.
zvk_render::Camera camera_of(const Arena::ViewPair& views, float alpha);

struct SeekerTicks {
    std::array<std::optional<std::uint32_t>, 2> hit{}, barge{};
};

// One camera's view for this tick: the match camera's, or the seeker
// camera's while the race runs.
zvk_game::matchcam::View step_view(const zvk_sim::world::Match& match, std::size_t team, std::size_t seeker_team,
                                   zvk_game::matchcam::MatchCamera& camera,
                                   std::optional<zvk_game::seekercam::SeekerCam>& seeker,
                                   const std::optional<Arena::ViewPair>& views, const SeekerTicks& ticks);

// "keeper", "chaser1".."chaser3", "beater1", "beater2", else "seeker".
std::string role_name(const zvk_sim::world::Match& match, std::size_t player);

}  // namespace zvk_game::arena
