/*
 * Builds the textured quads of one frame from the current effect state, without changing that
 * state. Fx::quads() appends steady geoms, bursts, the goal effect, trails and particles in that
 * order, while Fx::ring() adds the ring model to a list the caller owns. Each kind works out its
 * own positions, colours and fades from the clock or a stored age, resolves its material's stages
 * through prepare(), and hands four corners at a time to emit(), which writes one quad per stage.
 * A material that is missing, or has no texture, therefore adds nothing.
 */
#include <cmath>
#include <numbers>

#include "zvk_core/float_order.hpp"
#include "zvk_game/fx/fx.hpp"
#include "zvk_game/fx/prepared.hpp"
#include "zvk_game/fx/vec.hpp"

namespace zvk_game::fx {
namespace {

using zvk_render::effects::EffectQuad;
constexpr float kPi = std::numbers::pi_v<float>;

Vec3 to_vec(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

Rgba lerp(const Rgba& a, const Rgba& b, float w) {
    return {a[0] + (b[0] - a[0]) * w, a[1] + (b[1] - a[1]) * w, a[2] + (b[2] - a[2]) * w, a[3] + (b[3] - a[3]) * w};
}
float lerp(float a, float b, float w) { return a + (b - a) * w; }

std::array<Rgba, 4> all(const Rgba& c) { return {c, c, c, c}; }

struct CameraAxes {
    Vec3 right, up;
};

// Right and up of the view for quads that face the camera. The fallback directions cover an eye
// that sits on its target and an up vector parallel to the view, where the difference or the cross
// product is zero.
CameraAxes camera_axes(const zvk_render::Camera& camera) {
    const Vec3 f = normalize_or(to_vec(camera.target) - to_vec(camera.eye), {0, 0, 1});
    const Vec3 r = normalize_or(cross(f, to_vec(camera.up)), {1, 0, 0});
    return {r, normalize_or(cross(r, f), {0, 1, 0})};
}

// num / span over a span above 0; the step is skipped otherwise, so a goal
// settings line can never divide by zero or run a window backwards.
std::optional<float> ratio(float num, float span) {
    // Written as a negation so that a NaN span is refused as well.
    if (!(span > 0)) return std::nullopt;
    return num / span;
}

// The goal elements have no texture group behind them, so their single stage is made here, without
// waves or scrolling.
Stage goal_stage(const char* map) {
    Stage s;
    s.map = map;
    s.depth_write = true;
    s.repeat = false;
    s.blend = 7;  // SRCALPHA_ADD
    return s;
}

}  // namespace

std::vector<EffectQuad> Fx::quads(const zvk_render::Camera& camera, std::span<const ActorState> actors) const {
    std::vector<EffectQuad> out;
    // A guess for the reservation; going over it merely costs a reallocation.
    std::size_t expected = particles.size() + 64;
    for (const auto& [key, points] : trail_points) expected += points.size();
    out.reserve(expected);
    const CameraAxes cam = camera_axes(camera);

    // Geoms: the steady ones first, then the bursts.
    const auto draw_geom = [&](const Geom& g, const ActorState& s, bool burst, float age) {
        if (!g.material) return;
        bool phase1 = false;
        float w = 0;
        // A steady geom stays at w = 0 of the first phase, which gives its start values. A burst
        // runs from start to mid and then from mid to end: with time_mid 1, time_life 3 and age 2,
        // w is 0.5 in the second phase. The 0.001 floors keep a phase of no length from dividing
        // by zero.
        if (burst) {
            if (g.time_mid > age) {
                w = age / zvk_core::float_max(g.time_mid, 0.001f);
            } else {
                phase1 = true;
                w = (age - g.time_mid) / zvk_core::float_max(g.time_life - g.time_mid, 0.001f);
            }
        }
        const float W = phase1 ? lerp(g.width.mid, g.width.end, w) : lerp(g.width.start, g.width.mid, w);
        const float H = phase1 ? lerp(g.height.mid, g.height.end, w) : lerp(g.height.start, g.height.mid, w);
        const Rgba colour = phase1 ? lerp(g.colour_mid, g.colour_end, w) : lerp(g.colour_start, g.colour_mid, w);
        const Frame frame = g.flag_rot_ignore ? Frame{} : heading_frame(s.facing);
        const Vec3 centre = s.position + frame(g.pos_base);
        // The geom's own rotation comes first and the frame turns the result, so the shape follows
        // the actor's heading unless flag_rot_ignore is set.
        const Vec3 X = frame(rotate_xyz(g.rot_base, {1, 0, 0}));
        const Vec3 Y = frame(rotate_xyz(g.rot_base, {0, 1, 0}));
        const Vec3 Z = frame(rotate_xyz(g.rot_base, {0, 0, 1}));
        const std::array<Rgba, 4> colours = all(colour);
        const std::vector<PreparedStage> stages = prepare(*this, g.material->stages);
        if (const auto* sphere = std::get_if<Sphere>(&g.shape)) {
            const std::uint32_t n = sphere->tess;
            // n slices around and m bands from pole to pole: tess 8 gives 4 bands and 32 patches.
            const std::uint32_t m = n < 6 ? 2 : n / 2;
            const auto corner = [&](std::uint32_t i, std::uint32_t j) {
                const float a = 2 * kPi * float(i) / float(n), b = kPi * float(j) / float(m);
                const float x = W * std::sin(b) * std::cos(a), y = H * std::cos(b), z = W * std::sin(b) * std::sin(a);
                // The last column has u = n / n = 1 instead of wrapping back to 0, so the texture
                // does not run backwards across the seam. At j = 0 the corners of a patch meet in
                // the pole.
                return Corner{centre + X * x + Y * y + Z * z, {float(i) / float(n), float(j) / float(m)}};
            };
            for (std::uint32_t i = 0; i < n; ++i) {
                for (std::uint32_t j = 0; j < m; ++j) {
                    emit(out, stages, {corner(i, j), corner(i + 1, j), corner(i, j + 1), corner(i + 1, j + 1)},
                         colours);
                }
            }
            return;
        }
        const Vec3 ax = g.flag_camera_face ? cam.right : X, ay = g.flag_camera_face ? cam.up : Y;
        float u0 = g.u0, u1 = g.u1, v0 = g.v0, v1 = g.v1;
        // Four zeros stand for coordinates that were not set and mean the whole texture.
        if (u0 == 0 && u1 == 0 && v0 == 0 && v1 == 0) u1 = v1 = 1;
        // W and H reach from the centre to the edge, so the quad is 2W by 2H.
        const Vec3 dx = ax * W, dy = ay * H;
        // Corner order is bottom left, bottom right, top left, top right, with the larger v at the
        // bottom by default. The other quads here also go in as two rows of two.
        emit(out, stages,
             {Corner{centre - dx - dy, {u0, v1}}, Corner{centre + dx - dy, {u1, v1}},
              Corner{centre - dx + dy, {u0, v0}}, Corner{centre + dx + dy, {u1, v0}}},
             colours);
    };
    for (const Geom& g : geoms) {
        if (g.flag_burst) continue;
        // One geom is drawn once for each matching actor whose trigger is on.
        for (const ActorState& s : actors) {
            if (matches(g.locator_parent, s) && trigger_on(g.trigger_node, g.trigger_parent, s, actors))
                draw_geom(g, s, false, 0);
        }
    }
    for (const Burst& b : bursts) {
        // A burst whose actor is not among this frame's actors is skipped but stays in the list.
        // b.geom is an index, so geoms must keep their order while bursts exist.
        if (const ActorState* s = find_state(actors, b.actor)) draw_geom(geoms[b.geom], *s, true, b.age);
    }

    if (goal_active) {
        const float elapsed = clock - goal_start;
        const GoalTimes* elements[] = {&goal_render.ring, &goal_render.flare, &goal_render.sphere};
        const char* maps[] = {"Goal_ring", "Goal_flare", "Goal_plasma"};
        for (int e = 0; e < 3; ++e) {
            // Unpacked by position, so these names depend on the order of GoalTimes.
            const auto& [start, mid, end, fade_in, fade_out, size_start, size_mid, size_end] = *elements[e];
            const auto at = ratio(elapsed - start, end - start);
            // t is the fraction of the element's window, from 0 up to but not including 1. The mid
            // and fade settings are fractions of that window, not seconds. A window that ends at
            // or before its start is not drawn.
            if (!at || !(*at >= 0 && *at < 1)) continue;
            const float t = *at;
            // Full between the fades: a fade_out of 0.8 gives alpha 0.5 at t = 0.9.
            float alpha = 1;
            if (t < fade_in)
                alpha = ratio(t, fade_in).value_or(1);
            else if (t >= fade_out)
                alpha = 1 - ratio(t - fade_out, 1 - fade_out).value_or(0);
            // Two straight legs that meet at mid. The default ring at t = 0.65 is halfway along
            // the second one, 1.0 + 0.6 x 0.5 = 1.3, and Size 3 makes that 3.9.
            float s = t < mid ? size_start : size_mid;
            if (const auto r = t < mid ? ratio(t, mid) : ratio(t - mid, 1 - mid))
                s += ((t < mid ? size_mid : size_end) - s) * *r;
            s *= goal_render.Size;
            // The prepared stages hold pointers to their Stage, so this array has to outlive
            // `prepared`.
            const Stage stage[] = {goal_stage(maps[e])};
            const std::vector<PreparedStage> prepared = prepare(*this, stage);
            const std::array<Rgba, 4> colours = all({1, 1, 1, alpha});
            const auto [x, y, z] = goal_position;
            // The ring and the flare are flat squares of side 2s across the x axis; they do not
            // turn towards the camera.
            if (e < 2) {
                emit(out, prepared,
                     {Corner{{x, y - s, z - s}, {0, 1}}, Corner{{x, y - s, z + s}, {1, 1}},
                      Corner{{x, y + s, z - s}, {0, 0}}, Corner{{x, y + s, z + s}, {1, 0}}},
                     colours);
                continue;
            }
            // t is a fraction, so RotSpeed is the angle in radians covered over the whole window,
            // however long that lasts.
            const float turn = -t * goal_render.RotSpeed;
            const auto corner = [&](int w, int k) {
                const float a = 2 * kPi * float(w) / 16 + turn, b = kPi * float(k) / 8;
                return Corner{
                    goal_position + Vec3{std::sin(b) * std::cos(a), std::cos(b), std::sin(b) * std::sin(a)} * s,
                    {float(w) / 16, float(k) / 8}};
            };
            for (int w = 0; w < 16; ++w) {
                for (int k = 0; k < 8; ++k)
                    emit(out, prepared, {corner(w, k), corner(w + 1, k), corner(w, k + 1), corner(w + 1, k + 1)},
                         colours);
            }
        }
    }

    for (const auto& [key, points] : trail_points) {
        // The first part of the key is the trail's index.
        const Trail& trail = trails[key.first];
        if (!trail.material || points.size() < 2) continue;
        // Keeps a life of zero from dividing the ages below by zero.
        const float life = zvk_core::float_max(trail.life, 0.01f);
        struct Edge {
            Vec3 left, right;
            float v, alpha;
        };
        const auto edge = [&](const TrailPoint& p) {
            // Age of the point as a fraction of the trail's life: 0 when just laid, held at 1 once
            // it is over.
            const float f = zvk_core::float_clamp((clock - p.time) / life, 0.0f, 1.0f);
            const float factor =
                trail.width_start > 0
                    ? (trail.width_start + f * (trail.width_end - trail.width_start)) / trail.width_start
                    : 0;
            // half_width is scaled by the ratio to the start width: start 2, end 4 and f = 0.5
            // give (2 + 0.5 x 2) / 2 = 1.5. A start width of 0 gives no width instead of a
            // division by zero. For v, a positive tile ties the texture to the distance covered;
            // otherwise it is spread over the age.
            const Vec3 half = p.half_width * factor;
            return Edge{p.centre - half, p.centre + half, trail.tile > 0 ? trail.tile * p.distance : f,
                        fade(f, trail.alpha_fadein, trail.alpha_fadeout)};
        };
        const std::vector<PreparedStage> stages = prepare(*this, trail.material->stages);
        Edge q = edge(points[0]);
        for (std::size_t i = 1; i < points.size(); ++i) {
            // Neighbouring segments share an edge computed once, so they join without a gap.
            const Edge p = q;
            q = edge(points[i]);
            emit(out, stages,
                 {Corner{p.left, {0, p.v}}, Corner{p.right, {1, p.v}}, Corner{q.left, {0, q.v}},
                  Corner{q.right, {1, q.v}}},
                 {Rgba{1, 1, 1, p.alpha}, Rgba{1, 1, 1, p.alpha}, Rgba{1, 1, 1, q.alpha}, Rgba{1, 1, 1, q.alpha}});
        }
    }

    // Filled on the first particle of a descriptor and reused for the rest, since the stages
    // depend on the clock and not on the particle.
    std::vector<std::optional<std::vector<PreparedStage>>> descriptor_stages(descriptors.size());
    std::vector<Frame> actor_frames;
    actor_frames.reserve(actors.size());
    // Kept in the order of `actors`, because particles look their frame up by the actor's index.
    for (const ActorState& s : actors) actor_frames.push_back(heading_frame(s.facing));
    for (const Particle& p : particles) {
        const Descriptor& d = descriptors[p.descriptor];
        if (!d.material) continue;
        const Behaviour& b = d.behaviour;
        Vec3 origin = p.origin;
        Frame frame{p.right, p.up, p.forward};
        // A particle tied to an actor moves with it. If that actor is absent this frame, the
        // origin and axes stored in the particle are used.
        if (p.actor) {
            if (const ActorState* s = find_state(actors, *p.actor)) {
                origin = s->position;
                // The pointer difference is an index, which holds because the state found is an
                // element of `actors`.
                frame = actor_frames[static_cast<std::size_t>(s - actors.data())];
            }
        }
        const float t = p.age;
        // The acceleration term is taken without a half: velocity 2 and acceleration 1 at t = 3
        // give 6 + 9 = 15. The size and rotation below follow the same form.
        const Vec3 world = origin + frame(p.position + p.velocity * t + p.acceleration * (t * t));
        const float alpha = fade(t / p.life, b.alpha_fadein, b.alpha_fadeout);
        // The outer maximum stops a shrinking particle at 0; a negative size would turn it inside
        // out.
        const float size = zvk_core::float_max(
            clamp_rule(p.size + p.size_vel * t + p.size_acc * t * t, b.size_clamp_min, b.size_clamp_max), 0.0f);
        const float angle = b.do_rotate ? (p.rot + p.rot_vel * t + p.rot_acc * t * t) * kPi / 180 : 0;
        const float sn = std::sin(angle), cs = std::cos(angle);
        // The rotation happens in the plane of the screen. Here size is the full width, hence the
        // halves, unlike the half extents of a geom.
        const Vec3 A = (cam.right * cs + cam.up * sn) * (size / 2);
        const Vec3 B = (cam.up * cs - cam.right * sn) * (size / 2);
        Rgba colour = d.rgba;
        // The fade scales the descriptor's own alpha instead of replacing it.
        colour[3] *= alpha;
        auto& stages = descriptor_stages[p.descriptor];
        if (!stages) stages = prepare(*this, d.material->stages);
        emit(out, *stages,
             {Corner{world - A - B, {0, 1}}, Corner{world + A - B, {1, 1}}, Corner{world - A + B, {0, 0}},
              Corner{world + A + B, {1, 0}}},
             all(colour));
    }
    return out;
}

// Places the ring model at `position`, turned to the camera, and appends its triangles to `out`.
void Fx::ring(std::vector<EffectQuad>& out, const zvk_render::Camera& camera, const Vec3& position, const Rgba& colour,
              float scale) const {
    // NaN fails the first test and infinity the second, so the corners below are not spoiled by
    // the scale.
    if (!(scale > 0) || !std::isfinite(scale) || !ring_material || ring_tris.empty()) return;
    const Vec3 eye = to_vec(camera.eye), up = to_vec(camera.up);
    const Vec3 F = normalize_or(to_vec(camera.target) - eye, {0, 0, 1});
    // Removes the part of up that lies along F, so F, V and S are at right angles even when the
    // camera looks up or down.
    const Vec3 V = normalize_or(up - F * dot(up, F), {0, 1, 0});
    const Vec3 S = cross(F, V);
    // The model's x axis goes along the view, y to the screen's up and z to the side.
    const auto turn = [&](const std::array<float, 3>& v) { return F * v[0] + V * v[1] + S * v[2]; };
    const std::array<Rgba, 4> colours = all(colour);
    const std::vector<PreparedStage> stages = prepare(*this, ring_material->stages);
    for (const RingTri& tri : ring_tris) {
        const Vec3 a = position + turn(tri.p0) * scale, b = position + turn(tri.p1) * scale,
                   c = position + turn(tri.p2) * scale;
        if (tri.lit) {
            const Vec3 sum = a + b + c;
            const Vec3 centre{sum[0] / 3, sum[1] / 3, sum[2] / 3};
            const Vec3 normal = turn(tri.normal0) + turn(tri.normal1) + turn(tri.normal2);
            // Drops a lit triangle that faces away from the eye. The sum of the normals is not
            // normalised because its sign is enough, and an edge-on triangle, at exactly 0, is
            // kept. Triangles with `lit` off skip the test and show both sides.
            if (dot(eye - centre, normal) < 0) continue;
        }
        // emit() takes four corners, so the third is repeated and the quad's second half has no
        // area.
        emit(out, stages, {Corner{a, tri.uv0}, Corner{b, tri.uv1}, Corner{c, tri.uv2}, Corner{c, tri.uv2}}, colours);
    }
}

}  // namespace zvk_game::fx
