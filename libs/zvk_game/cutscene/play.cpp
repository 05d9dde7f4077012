/*
 * Plays a loaded cutscene at a given moment: wall time goes through time_of to cutscene time,
 * which slow motion makes run differently, and clip_frame turns that into a frame for each clip.
 * frame poses the actors in the renderer at that time and returns the camera of the shot then
 * running, both moved by one placement matrix. That matrix comes from anchor, which chooses
 * between the placement functions by the kind of anchor. Events, sounds and fade take wall time
 * directly.
 */
#include <algorithm>
#include <cmath>

#include "zvk_game/cutscene/cutscene.hpp"
#include "zvk_game/cutscene/log.hpp"

namespace zvk_game::cutscene {
namespace {

constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::array<float, 3> unit_or(double x, double y, double z, std::array<float, 3> fallback) {
    const double n = std::sqrt(x * x + y * y + z * z);
    // The negated test also catches NaN, which n <= 0 would let through.
    if (!(n > 0) || !std::isfinite(n)) return fallback;
    return {float(x / n), float(y / n), float(z / n)};
}

std::array<float, 16> narrow(const Matrix& m) {
    std::array<float, 16> out{};
    for (std::size_t i = 0; i < 16; ++i) out[i] = static_cast<float>(m[i]);
    return out;
}

// The world matrix of a rig's bone at a clip frame; the identity without bones.
Matrix bone_at(const zvk_anim::Rig& rig, const zvk_anim::Clip& clip, double f, std::size_t bone) {
    if (rig.bones.empty()) return kIdentity;
    const auto world = rig.world_pose(rig.local_pose(&clip, f));
    return world[std::min(bone, world.size() - 1)];
}

}  // namespace

// Seconds to frames, held within the clip, so a clip shorter than the cutscene rests on its last
// frame: at 24 fps with end frame 48, 1.5 s gives 36 and 5 s gives 48. A frame that is not finite
// becomes 0.
double clip_frame(const zvk_anim::Clip& clip, double c) {
    if (!std::isfinite(clip.fps)) return 0;
    const double f = c * clip.fps;
    if (!std::isfinite(f)) return 0;
    return std::clamp(f, 0.0, double(clip.end_frame));
}

// The last shot in the list whose cut has been reached: cuts at 0, 2 and 5 s give shot 1 at 2 s.
// The small margin keeps rounding from delaying a cut by a frame. Before the first cut, and also
// for an empty list, the answer is 0, so callers must rule out an empty list before indexing.
std::size_t active_shot(const std::vector<Shot>& shots, double c) {
    std::size_t active = 0;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        if (shots[i].cut <= c + 1e-9) active = i;
    }
    return active;
}

// Reads the camera from the matrix rows: row 3 is the eye, row 2 the viewing direction, row 1 up.
// The target lies one unit ahead of the eye.
zvk_render::Camera camera_of(const Matrix& m, double lens_mm) {
    zvk_render::Camera camera;
    camera.eye = {float(m[12]), float(m[13]), float(m[14])};
    const auto z = unit_or(m[8], m[9], m[10], {0, 0, 1});
    camera.target = {camera.eye[0] + z[0], camera.eye[1] + z[1], camera.eye[2] + z[2]};
    camera.up = unit_or(m[4], m[5], m[6], {0, 1, 0});
    // A longer lens narrows the view: 12 mm gives 2 * atan(1), or 90 degrees, and 50 mm about 27.
    camera.fov_y = float(2 * std::atan(12 / lens_mm));
    camera.near = 0.3f;
    camera.far = 4000.0f;
    return camera;
}

// Fills either `transform`, for an actor moved as one piece by its node, or `skin` and perhaps
// `weights`. frame tells the two apart by whether `transform` is set.
ActorPose pose_of(const Actor& actor, const Matrix& placement, double c) {
    ActorPose pose;
    const double f = clip_frame(actor.clip, c);
    if (actor.follows_node) {
        // With translations in row 3 the matrix applied first stands on the left, so the bone's
        // own motion comes before the placement.
        pose.transform = zvk_formats::skl::matmul(bone_at(actor.rig, actor.clip, f, actor.node), placement);
        return pose;
    }
    pose.skin = actor.rig.skin_matrices(actor.rig.world_pose(actor.rig.local_pose(&actor.clip, f)));
    for (auto& m : pose.skin) m = zvk_formats::skl::matmul(m, placement);
    if (!actor.face) return pose;
    // A track without an entry in the map has no channel to drive, so the shorter of the two lists
    // sets the end.
    const std::size_t n = std::min(actor.clip.morph_tracks.size(), actor.morph_map.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!actor.morph_map[i]) continue;
        const auto w = actor.clip.morph_tracks[i].sample(static_cast<float>(f));
        if (!w) continue;
        const std::size_t at = *actor.morph_map[i];
        // The list grows only as far as the highest channel driven: channel 4 on an empty list
        // makes five weights, 0 to 3 at zero. If two tracks share a channel, the later one wins.
        if (pose.weights.size() <= at) pose.weights.resize(at + 1, 0.0f);
        pose.weights[at] = *w;
    }
    return pose;
}

double Cutscene::played_length() const { return wall_time(slow_motion, length); }

double Cutscene::time_of(double t) const { return std::min(cutscene_time(slow_motion, length, t), length); }

std::vector<const CsEvent*> Cutscene::events_between(double from, double to) const {
    // The namespace is needed, because the member of the same name hides the free function; fade
    // below does likewise.
    return cutscene::events_between(events, slow_motion, length, from, to);
}

std::vector<std::string> Cutscene::sounds(double from, double to) const {
    std::vector<std::string> names;
    for (const CsEvent* e : events_between(from, to)) names.push_back(e->name);
    return names;
}

double Cutscene::fade(double t) const { return cutscene::fade(script, played_length(), t); }

Matrix Cutscene::anchor(const Anchor& anchor) const {
    struct Visit {
        const Cutscene& cs;
        Matrix operator()(const anchor::None&) const { return kIdentity; }
        Matrix operator()(const anchor::Toward& a) const { return placed(cs.script, a.at, a.toward, std::nullopt); }
        Matrix operator()(const anchor::ScorerToward& a) const {
            std::optional<Vec3> scorer;
            // The first actor of either kind that has bones counts, read at frame 0 before any
            // placement. If there is none, `scorer` stays empty and placed leaves the offset
            // alone.
            for (const Actor& actor : cs.actors) {
                if ((actor.kind == "eCONTROLLED_CHARACTER" || actor.kind == "eGOAL_SCORER") && !actor.rig.bones.empty()) {
                    const std::size_t bone = actor.rig.bones.size() > 1 ? 1 : 0;
                    const auto world = actor.rig.world_pose(actor.rig.local_pose(&actor.clip, 0));
                    scorer = Vec3{world[bone][12], world[bone][13], world[bone][14]};
                    break;
                }
            }
            // The target shares the height of `at`, so the line between them is level and adds no
            // pitch.
            const Vec3 toward{a.team == 0 ? 100.0 : -100.0, a.at[1], 0};
            return placed(cs.script, a.at, toward, scorer);
        }
        Matrix operator()(const anchor::Reoriented& a) const {
            // Team 1 is turned half round on top of the script's own angle, the second number of
            // REORIENT_ANGLES: 30 becomes 210.
            return turned(cs.script, a.hoop_heights, (a.team == 1 ? 180.0 : 0.0) + vec3(cs.script, "REORIENT_ANGLES")[1]);
        }
        Matrix operator()(const anchor::SideOn& a) const {
            return turned(cs.script, a.hoop_heights, a.team == 0 ? 270.0 : 90.0);
        }
    };
    return std::visit(Visit{*this}, anchor);
}

// Must run before the scene is drawn, since it also loads the actors' poses into the renderer.
// That happens even without shots; the empty result then leaves the camera to the caller.
std::optional<zvk_render::Camera> Cutscene::frame(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                                  const Matrix& placement, double t) {
    const double c = time_of(t);
    for (Actor& actor : actors) {
        // Actors and camera share the one time c, so they stay in step through slow motion.
        const ActorPose pose = pose_of(actor, placement, c);
        if (pose.transform) {
            renderer.set_transform(gpu, actor.model, narrow(*pose.transform));
            continue;
        }
        renderer.set_pose(gpu, actor.model, pose.skin);
        if (actor.face) actor.face->apply(gpu, renderer, actor.model, pose.weights);
    }
    if (shots.empty()) return std::nullopt;
    const Shot& shot = shots[active_shot(shots, c)];
    const std::size_t bone = shot.rig.bones.size() >= 2 ? 1 : 0;
    const Matrix m = zvk_formats::skl::matmul(bone_at(shot.rig, shot.clip, clip_frame(shot.clip, c), bone), placement);
    return camera_of(m, shot.lens_mm);
}

}  // namespace zvk_game::cutscene
