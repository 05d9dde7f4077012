/*
 * Prepares the arena for one frame at time t, with alpha placing it between the previous snapshot
 * and the latest one. Arena::frame moves flags and scenery, places the players, the lobbet, the
 * whisket and the rammets through the renderer, then builds the camera and the effect quads for
 * drawing. Players come before the lobbet because a held one sits in the holder's hand, whose
 * position comes out of that player's pose. scenery is a shorter route that animates the
 * surroundings and returns the models to draw.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "zvk_core/text.hpp"
#include "zvk_formats/skl.hpp"
#include "zvk_game/arena/arena.hpp"
#include "zvk_game/arena/between.hpp"
#include "zvk_game/fx/vec.hpp"
#include "zvk_game/stadium/models.hpp"
#include "zvk_vrell/place.hpp"

namespace zvk_game::arena {
namespace {

using FVec = zvk_game::fx::Vec3;
using zvk_anim::Matrix;

// Entry i of a snapshot list, the match's value when the list has none.
Vec3d entry(const std::vector<Vec3d>& list, std::size_t i, const Vec3d& now) { return i < list.size() ? list[i] : now; }

// Rows s, u, f and the position: the model's axes turned to face f, upright.
Matrix placement(const FVec& p, const FVec& forward) {
    const FVec f = zvk_game::fx::normalize_or(forward, {0, 0, 1});
    // s is kept level, so the model never rolls: f = (0, 0, 1) gives s = (1, 0, 0) and u = (0, 1,
    // 0). A forward pointing straight up leaves s no length, which is what its fallback is for.
    const FVec s = zvk_game::fx::normalize_or({f[2], 0, -f[0]}, {1, 0, 0});
    const FVec u = zvk_game::fx::cross(f, s);
    return {s[0], s[1], s[2], 0, u[0], u[1], u[2], 0, f[0], f[1], f[2], 0, p[0], p[1], p[2], 1};
}

std::array<float, 16> narrow(const Matrix& m) {
    std::array<float, 16> out{};
    for (std::size_t i = 0; i < 16; ++i) out[i] = static_cast<float>(m[i]);
    return out;
}

// Points are row vectors: the skin first, then the placement in the world.
void place_skin(std::vector<Matrix>& skin, const Matrix& place) {
    for (auto& m : skin) m = zvk_formats::skl::matmul(m, place);
}

Vec3d transformed(const Vec3d& p, const Matrix& m) {
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

void set_place(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, zvk_render::GpuModel& model,
               const std::array<float, 16>& matrix) {
    model.transform = matrix;
    renderer.set_transform(gpu, model, matrix);
}

// The morph weights of the pose's channels, by the face's morph numbers.
zvk_game::face::Weights face_weights(const zvk_game::face::Face& face, const zvk_anim::Rig& rig,
                                     const zvk_anim::pose::Pose& pose) {
    zvk_game::face::Weights weights;
    const std::size_t groups = std::min(pose.morphs.size(), rig.bones.size());
    for (std::size_t g = 0; g < groups; ++g) {
        const auto& values = pose.morphs[g];
        // The cap keeps j within 16 bits; index 65536 would otherwise be cast to 0 and set the
        // wrong channel.
        const std::size_t n = std::min<std::size_t>(values.size(), 65536);
        for (std::size_t j = 0; j < n; ++j) {
            const auto morph = face.channel(rig.bones[g].name, static_cast<std::uint16_t>(j));
            if (!morph) continue;
            // The list grows to the highest morph met, with 0 in the gaps: morph 5 coming first
            // gives six entries.
            if (weights.size() <= *morph) weights.resize(*morph + 1u, 0.0f);
            weights[*morph] = values[j];
        }
    }
    return weights;
}

void animate_scenery(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, Arena& arena, double t) {
    const std::array<std::span<zvk_render::GpuModel>, 4> lists = {arena.sky, arena.stadium, arena.crowd, arena.hoops};
    zvk_game::stadium::animate(gpu, renderer, lists, t);
}

void rebuild_flags(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, Arena& arena, double t) {
    for (auto& [index, model] : arena.flags.models)
        if (index < zvk_render::flags::slot_count)
            renderer.set_vertices(gpu, model, 0, arena.flags.flags.mesh(index, t));
}

}  // namespace

zvk_render::Camera Arena::frame(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                const zvk_sim::world::Match& match, float alpha, double t) {
    rebuild_flags(gpu, renderer, *this, t);
    animate_scenery(gpu, renderer, *this, t);
    const float a = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
    advance(t);

    const auto& players = match.players;
    // A flag and an index rather than an optional: g++ 12's release build
    // takes the optional's value for maybe unset and stops on it.
    const bool held = match.holder && *match.holder < players.size();
    const std::size_t holder = held ? *match.holder : 0;
    std::optional<Vec3d> hand;
    for (std::size_t i = 0; i < players.size() && i < flyers.size(); ++i) {
        if (!flyers[i]) continue;
        auto& slot = *flyers[i];
        // With a at 0.25, a move from 10 to 12 shows 10.5.
        const Vec3d pos = lerp(entry(previous.positions, i, players[i].pos), entry(snapshot.positions, i, players[i].pos), a);
        // Blended forwards can come out shorter than 1, which placement makes good by normalizing.
        // Opposite ones cancel out at 0.5 and then face +Z.
        const Vec3d fwd = lerp(entry(previous.forwards, i, players[i].fwd), entry(snapshot.forwards, i, players[i].fwd), a);
        const Matrix place = placement(to_float(pos), to_float(fwd));
        if (!slot.rig) {
            set_place(gpu, renderer, slot.model, narrow(place));
            continue;
        }
        const auto& rig = *slot.rig;
        if (!slot.flight) {
            auto skin = rig.skin(nullptr, 0);
            place_skin(skin, place);
            renderer.set_pose(gpu, slot.model, skin);
            continue;
        }
        const auto& pose = slot.flight->control.pose;
        // The bone matrices are kept apart from the skin because the hand search below needs them.
        const auto world = rig.world_pose(pose ? rig.pose_local(*pose) : rig.local_pose(nullptr, 0));
        auto skin = rig.skin_matrices(world);
        place_skin(skin, place);
        renderer.set_pose(gpu, slot.model, skin);
        if (held && holder == i) {
            for (std::size_t b = 0; b < rig.bones.size() && b < world.size(); ++b) {
                if (!zvk_core::eq_ignore_ascii_case(rig.bones[b].name, "righthand")) continue;
                // The offset is in the hand bone's space, so it goes through the bone first and
                // the player's placement second. If no bone matches, hand stays empty.
                const double k = tunings.ANIM_COORD_SCALING_FACTOR;
                hand = transformed(transformed({5.472 * k, -16.934 * k, 0.288 * k}, world[b]), place);
                break;
            }
        }
        if (slot.face && pose) slot.face->apply(gpu, renderer, slot.model, face_weights(*slot.face, rig, *pose));
    }

    FVec ball = to_float(lerp(previous.lobbet, snapshot.lobbet, a));
    if (held) {
        // Without a hand position the lobbet is pushed 0.6 along the holder's forward and 0.3 up:
        // (0, 1, 0) with forward (0, 0, 1) becomes (0, 1.3, 0.6).
        const Vec3d& f = players[holder].fwd;
        ball = hand ? to_float(*hand)
                    : to_float({ball[0] + 0.6 * f[0], ball[1] + 0.3, ball[2] + 0.6 * f[2]});
    }
    if (lobbet) set_place(gpu, renderer, *lobbet, zvk_vrell::place::translation(ball));

    if (match.race && whisket) {
        if (const auto at = whisket_position(&*match.race, match.race->ticks, a)) {
            const Matrix place = placement(*at, to_float(match.race->whisket.facing));
            if (!whisket->rig) {
                set_place(gpu, renderer, whisket->model, narrow(place));
            } else {
                double frame = 0;
                if (whisket->flutter) {
                    const auto& clip = *whisket->flutter;
                    // A length of 0 would make fmod return NaN, so 1 is used. At 30 fps with end
                    // frame 40, t = 2 gives 60, which wraps to 20; a negative result is moved up
                    // by n.
                    const double n = clip.end_frame == 0 ? 1.0 : static_cast<double>(clip.end_frame);
                    frame = std::fmod(static_cast<double>(clip.fps) * t, n);
                    if (frame < 0) frame += n;
                }
                auto skin = whisket->rig->skin(whisket->flutter ? &*whisket->flutter : nullptr, frame);
                place_skin(skin, place);
                renderer.set_pose(gpu, whisket->model, skin);
            }
        }
    }

    for (std::size_t r = 0; r < 2; ++r)
        if (rammets[r])
            set_place(gpu, renderer, *rammets[r],
                      zvk_vrell::place::translation(to_float(lerp(previous.rammets[r], snapshot.rammets[r], a))));

    // The close view stands 2.6 ahead of the holder, 2 to the side and 1.64 up, looking back at
    // them. Returning here skips the effect update, the new quads and last_frame.
    if (held && std::getenv("ZVK_CAM_CLOSE")) {
        const std::size_t h = holder;
        const Vec3d p = lerp(entry(previous.positions, h, players[h].pos), entry(snapshot.positions, h, players[h].pos), a);
        const Vec3d& f = players[h].fwd;
        zvk_render::Camera close;
        close.eye = to_float({p[0] + 2.6 * f[0] + 2 * f[2], p[1] + 1.64, p[2] + 2.6 * f[2] - 2 * f[0]});
        close.target = to_float({p[0], p[1] + 0.6, p[2]});
        close.up = {0, 1, 0};
        close.fov_y = 0.87266463f;
        close.near = 0.1f;
        close.far = 2000.0f;
        return close;
    }

    const double dt = last_frame ? t - *last_frame : 0.0;
    // last_frame never goes back: after 5.0 a frame at 4.9 leaves it alone, and one at 5.1 then
    // measures 0.1, not 0.2.
    if (!last_frame || t > *last_frame) last_frame = t;
    // Before the first camera step there is nothing to blend, so one is made here. Later frames
    // don't step, as that would advance the camera's state.
    if (!views) step_camera(match);
    const zvk_render::Camera camera = views ? camera_of(*views, a) : zvk_render::Camera{};

    const auto actors = fx_actors(match, ball, a);
    // The effects advance once a frame, however many views there are; only the quads are built for
    // each view, since they take its camera.
    fx.update(actors, static_cast<float>(dt));
    const auto view_quads = [&](const zvk_render::Camera& view) {
        auto out = fx.quads(view, actors);
        for (const auto& ring : rings) fx.ring(out, view, ring.centre, ring.colour, ring.radius);
        return out;
    };
    quads = view_quads(camera);
    if (split) split->quads = view_quads(split->views ? camera_of(*split->views, a) : camera);
    return camera;
}

std::vector<const zvk_render::GpuModel*> Arena::scenery(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                                        bool crowd_box, double t) {
    animate_scenery(gpu, renderer, *this, t);
    std::vector<const zvk_render::GpuModel*> out;
    // This route leaves out the stadium, hoops and flags, so the flags aren't rebuilt for it. With
    // no crowd models the full scenery is returned instead.
    if (crowd_box && !crowd.empty()) {
        for (const auto* list : {&sky, &crowd})
            for (const auto& model : *list) out.push_back(&model);
        return out;
    }
    rebuild_flags(gpu, renderer, *this, t);
    scenery_models(out);
    return out;
}

}  // namespace zvk_game::arena
