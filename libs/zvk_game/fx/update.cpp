/*
 * Advances all live effects by one time step. The clock moves first, then the goal effect may end,
 * bursts start and age, particles age and new ones are emitted, and trails gain points and lose
 * old ones. Matching and triggers are worked out per actor, and what must last between updates
 * (trigger state, emission credit, trail points) is keyed by list index and actor. Bursts and
 * trail points index geoms and trails, so those lists must not shrink or be reordered while such
 * entries live.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "zvk_core/cast.hpp"
#include "zvk_core/float_order.hpp"
#include "zvk_game/fx/fx.hpp"
#include "zvk_game/fx/random.hpp"
#include "zvk_game/fx/vec.hpp"

namespace zvk_game::fx {
namespace {

// New entries are appended, so the oldest are at the front: a list of 4100 with a limit of 4000
// loses its first 100.
template <class List>
void keep_newest(List& list) {
    if (list.size() > kMaxLive) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(kMaxLive));
}

// Takes one random draw per axis, x first, even when the variance is 0.
Vec3 spread3(std::uint32_t& rng, const VecPair& p) {
    Vec3 v;
    for (int i = 0; i < 3; ++i) v[i] = spread(rng, p.base[i], p.variance[i]);
    return v;
}

// The order of the draws is part of the result: moving, adding or skipping one changes every later
// random value from the same seed. The position stays an offset, with the actor's place kept apart
// in origin.
Particle emit(std::uint32_t& rng, const Descriptor& d, std::size_t index, const ActorState& s) {
    const Behaviour& b = d.behaviour;
    Particle p;
    p.position = spread3(rng, b.pos);
    p.velocity = spread3(rng, b.vel);
    p.acceleration = spread3(rng, b.acc);
    if (b.do_radial) {
        // One angle serves both position and velocity. At a quarter turn, radii (2, 3) add about
        // (0, 3), and a velocity of (1, 1, 1) becomes about (0, 1, 1).
        const float a = 2 * std::numbers::pi_v<float> * uniform(rng);
        p.position[0] += std::cos(a) * b.ring_radius[0];
        p.position[1] += std::sin(a) * b.ring_radius[1];
        p.velocity[0] *= std::cos(a);
        p.velocity[1] *= std::sin(a);
    }
    // The 0.05 s floor comes after the clamp, so a low maximum cannot undercut it.
    p.life = zvk_core::float_max(
        clamp_rule(spread(rng, b.life.base, b.life.variance), b.life_clamp_min, b.life_clamp_max), 0.05f);
    p.size = spread(rng, b.size.base, b.size.variance);
    p.size_vel = spread(rng, b.size_vel.base, b.size_vel.variance);
    p.size_acc = spread(rng, b.size_acc.base, b.size_acc.variance);
    p.rot = spread(rng, b.rot_base, b.rot_variance);
    p.rot_vel = spread(rng, b.rot_vel.base, b.rot_vel.variance);
    p.rot_acc = spread(rng, b.rot_acc.base, b.rot_acc.variance);
    p.origin = s.position;
    // The axes are taken at birth, so a later turn of the actor does not change them.
    const Frame f = heading_frame(s.facing);
    p.right = f.right;
    p.up = f.up;
    p.forward = f.forward;
    if (!d.dynamic_placement_flag) p.actor = s.actor;
    p.descriptor = index;
    return p;
}

}  // namespace

// With no actors nothing new starts, but everything already live still ages and expires.
void Fx::update(std::span<const ActorState> actors, float dt) {
    // The inner maximum turns NaN and negative steps into 0, and the outer minimum cuts a long
    // pause to a quarter second.
    dt = zvk_core::float_min(zvk_core::float_max(dt, 0.0f), 0.25f);
    clock += dt;

    if (goal_active) {
        float end = 0;
        for (const GoalTimes* t : {&goal_render.ring, &goal_render.flare, &goal_render.sphere})
            end = zvk_core::float_max(end, (*t)[2]);
        // Strictly greater, so the goal is still active at exactly its end time.
        if (clock - goal_start > end) goal_active = false;
    }

    if (!geoms.empty() && !actors.empty()) {
        for (std::size_t g = 0; g < geoms.size(); ++g) {
            const Geom& geom = geoms[g];
            if (!geom.flag_burst) continue;
            for (const ActorState& s : actors) {
                if (!matches(geom.locator_parent, s)) continue;
                const bool on = trigger_on(geom.trigger_node, geom.trigger_parent, s, actors);
                // A pair not seen before starts as off, so an actor whose trigger is already on
                // gets a burst at once.
                bool& was = geom_active[{g, s.actor}];
                if (on && !was) bursts.push_back({s.actor, g, 0});
                was = on;
            }
        }
    }

    // This includes bursts started just above, which end their first update at age dt.
    for (Burst& b : bursts) b.age += dt;
    std::erase_if(bursts,
                  [&](const Burst& b) { return !(zvk_core::float_max(geoms[b.geom].time_life, 0.001f) > b.age); });
    keep_newest(bursts);

    // Ageing comes before emission, so a new particle leaves this update without having aged.
    for (Particle& p : particles) p.age += dt;
    std::erase_if(particles, [](const Particle& p) { return !(p.life > p.age); });

    if (!actors.empty()) {
        for (std::size_t d = 0; d < descriptors.size(); ++d) {
            const Descriptor& desc = descriptors[d];
            const Behaviour& b = desc.behaviour;
            for (const ActorState& s : actors) {
                if (!matches(desc.locator_parent, s)) continue;
                if (!trigger_on(desc.trigger_node, desc.trigger_parent, s, actors)) {
                    // Dropping the credit makes the emitter start from zero when the trigger
                    // returns. An actor that is only too slow keeps its credit and uses no random
                    // draw.
                    emission_credit.erase({d, s.actor});
                    continue;
                }
                if (length(s.velocity) < b.vel_thresh) continue;
                const float rate =
                    zvk_core::float_max(clamp_rule(spread(rng, b.emission_rate.base, b.emission_rate.variance),
                                                   b.emission_rate_clamp_min, b.emission_rate_clamp_max),
                                        0.0f);
                // Fractions carry over: rate 10 at 0.05 s gives 0.5, then 1.0, which emits one
                // particle.
                float& credit = emission_credit[{d, s.actor}];
                credit += rate * dt;
                const std::uint64_t n = zvk_core::saturating_cast<std::uint64_t>(std::trunc(credit));
                // The whole count is taken off even above the cap. A credit of 100.125 emits
                // kMaxEmitted particles, keeps 0.125 and loses the rest.
                credit -= static_cast<float>(n);
                const std::uint64_t count = std::min<std::uint64_t>(n, kMaxEmitted);
                for (std::uint64_t i = 0; i < count; ++i) particles.push_back(emit(rng, desc, d, s));
            }
        }

        for (std::size_t t = 0; t < trails.size(); ++t) {
            const Trail& trail = trails[t];
            for (const ActorState& s : actors) {
                if (!matches(trail.locator_parent, s)) continue;
                if (!trigger_on(trail.trigger_node, trail.trigger_parent, s, actors)) continue;
                // Written as a negation so that a NaN speed adds no point.
                if (!(length(s.velocity) >= trail.vel_thresh)) continue;
                const Vec3 theta = trail.rot_base + trail.rot_vel * clock;
                const Vec3 half{trail.width_start, 0, 0};
                const Vec3 l = trail.pos + rotate_xyz(theta, trail.rot_pos - half);
                const Vec3 r = trail.pos + rotate_xyz(theta, trail.rot_pos + half);
                Vec3 a = s.position + l, b = s.position + r;
                if (!trail.flag_rot_ignore) {
                    const Frame f = heading_frame(s.facing);
                    a = s.position + f(l);
                    b = s.position + f(r);
                }
                std::deque<TrailPoint>& points = trail_points[{t, s.actor}];
                TrailPoint p{(a + b) * 0.5f, (b - a) * 0.5f, clock, 0};
                // Each point stores the running total, so removing old points does not shift the
                // distances of the others.
                if (!points.empty()) p.distance = points.back().distance + length(p.centre - points.back().centre);
                points.push_back(p);
            }
        }
    }

    // Runs for every list, so the trail of an actor that is gone still fades and its entry is
    // erased.
    for (auto it = trail_points.begin(); it != trail_points.end();) {
        const float life = zvk_core::float_max(trails[it->first.first].life, 0.01f);
        // Point times never decrease, so the old ones are a prefix.
        auto& points = it->second;
        while (!points.empty() && !(life > clock - points.front().time)) points.pop_front();
        keep_newest(it->second);
        it = it->second.empty() ? trail_points.erase(it) : std::next(it);
    }

    // Trimmed last, after all descriptors have emitted.
    keep_newest(particles);
}

}  // namespace zvk_game::fx
