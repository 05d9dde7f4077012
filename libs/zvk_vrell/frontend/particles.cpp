// The particle pool's frame: free what its emitter no longer shows, emit,
// move and age, and one spark per drawn particle.

#include <algorithm>
#include <cmath>

#include "zvk_core/cast.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_vrell::frontend {

namespace {

constexpr float kFrame = 0.041666668f;  // one front-end frame, seconds

// The factor is about 1 / 32767, so draws from 0 to 32767 map onto 0 to 1. The spreads below,
// written as unit - 0.5 or 2 * unit - 1, are centred on zero only over that range.
float unit(std::uint32_t r) { return static_cast<float>(r) * 3.051851e-05f; }

// Saturates to an integer before clamping, because a plain cast of NaN or of a value out of range
// is undefined. NaN gives 0 and infinity gives 255.
std::uint8_t colour_byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(zvk_core::saturating_cast<std::int32_t>(v), 0, 255));
}

std::uint32_t uv(std::uint32_t u, std::uint32_t v) { return u | v << 16; }

}  // namespace

// Works in three passes: free, count, then one walk over the pool that fills dead slots and steps
// live ones. Freeing comes first so that its slots can be reused in the same frame. When room is
// short, emitters earlier in the span are served first.
std::vector<draw::Spark> FrontEnd::particles_frame(std::span<const std::size_t> emitters) {
    for (particles::Particle& p : particle_pool) {
        if (!p.live) continue;
        // The order of the tests matters: each index is checked before the next term uses it.
        const bool gone = p.emitter >= objects.size() || objects[p.emitter].layer >= layers.size() ||
                          !layers[objects[p.emitter].layer].active || adjusted_above(p.emitter).first;
        if (gone) p.live = false;
    }

    const auto pending = [&](std::size_t e) { return e < objects.size() && objects[e].slot(0x114) != 0; };
    for (std::size_t e : emitters) {
        if (e >= objects.size()) continue;
        layer::Object& o = objects[e];
        // A disabled emitter loses its pending count but keeps the particles already in the pool.
        // It also takes no random number.
        if (o.slot(0xBC) == 0) {
            o.set_slot(0x114, 0);
            continue;
        }
        const float extra = unit(particles::next_random(random));
        // Rate per second times the frame length, cut to a whole number: 48 gives 2, while 23
        // gives 0.96 and so 0. The fraction is not carried into the next frame. Negative counts
        // become 0.
        const float count = (o.slot_f32(0xC4) + extra * o.slot_f32(0xC8)) * kFrame;
        o.set_slot(0x114, static_cast<std::uint32_t>(std::max(0, zvk_core::saturating_cast<std::int32_t>(count))));
    }

    std::size_t cursor = 0;
    while (cursor < emitters.size() && !pending(emitters[cursor])) ++cursor;
    std::vector<draw::Spark> sparks;
    // A slot filled here is stepped in the same pass, so a new particle has already moved and aged
    // one frame when it is first drawn.
    for (std::size_t i = 0; i < particle_pool.size(); ++i) {
        if (!particle_pool[i].live) {
            if (cursor >= emitters.size()) continue;
            const std::size_t e = emitters[cursor];
            layer::Object& o = objects[e];
            // Slot 0x114 is the number still to emit. When it reaches 0 the cursor moves on to the
            // next emitter with a count; whatever finds no free slot is overwritten next frame.
            const auto left = static_cast<std::int32_t>(o.slot(0x114)) - 1;
            o.set_slot(0x114, static_cast<std::uint32_t>(left));
            if (left <= 0)
                do ++cursor;
                while (cursor < emitters.size() && !pending(emitters[cursor]));

            // All seven numbers are drawn up front, in a fixed order, so each new particle moves
            // the random sequence on by the same amount whatever its settings.
            std::uint32_t r[7];
            for (std::uint32_t& v : r) v = particles::next_random(random);
            particles::Particle& p = particle_pool[i];
            float dx = o.slot_f32(0xF4) + o.slot_f32(0xFC) * (2 * unit(r[1]) - 1);
            float dy = o.slot_f32(0xF8) + o.slot_f32(0xFC) * (2 * unit(r[2]) - 1);
            // A direction of almost no length is left as it is, which avoids dividing by zero;
            // such a particle barely moves.
            if (const float len = std::sqrt(dx * dx + dy * dy); len > 0.001f) {
                dx /= len;
                dy /= len;
            }
            const float speed = o.slot_f32(0xE4) + o.slot_f32(0xE8) * (unit(r[3]) - 0.5f);
            p.vel = {dx * speed, dy * speed};
            const float life = o.slot_f32(0xCC) + o.slot_f32(0xD0) * (unit(r[0]) - 0.5f);
            p.life = zvk_core::saturating_cast<std::int32_t>(life * 24);
            // The remaining life at which fading starts. A life of 24 frames with 0xD4 at 0.25
            // gives 24 * 0.75 = 18.
            p.fade = zvk_core::saturating_cast<std::int32_t>(static_cast<float>(p.life) * (1 - o.slot_f32(0xD4)));
            p.angle = (unit(r[4]) - 0.5f) * 6.2831855f;
            p.spin = o.slot_f32(0xEC) + o.slot_f32(0xF0) * (unit(r[5]) - 0.5f);
            p.size = o.slot_f32(0xD8) + o.slot_f32(0xDC) * (unit(r[6]) - 0.5f);
            p.pos = {o.position[0], o.position[1]};
            p.live = true;
            p.emitter = e;
        }
        if (auto spark = particle_step(i)) sparks.push_back(*spark);
    }
    return sparks;
}

// Motion and ageing come before the image is looked up, so a particle with nothing to draw still
// moves and dies on time.
std::optional<draw::Spark> FrontEnd::particle_step(std::size_t index) {
    if (index >= particle_pool.size()) return std::nullopt;
    particles::Particle& p = particle_pool[index];
    if (!p.live) return std::nullopt;
    // Tested before the decrement: a particle entering with life 1 is still drawn at life 0, and
    // its slot is freed on the following frame.
    if (p.life < 1 || p.emitter >= objects.size()) {
        p.live = false;
        return std::nullopt;
    }
    const layer::Object& e = objects[p.emitter];
    p.vel[0] += e.slot_f32(0x104) * kFrame;
    p.vel[1] += e.slot_f32(0x108) * kFrame;
    if (e.slots.has(0x100)) {
        // Applied once a frame and not scaled by its length: -0.05 keeps 95% of the speed,
        // including the acceleration just added.
        const float factor = 1 + e.slot_f32(0x100);
        p.vel[0] *= factor;
        p.vel[1] *= factor;
    }
    --p.life;
    p.pos[0] += p.vel[0] * kFrame;
    p.pos[1] += p.vel[1] * kFrame;
    p.angle += p.spin * kFrame;
    p.size += e.slot_f32(0xE0) * kFrame;

    const std::uint32_t s = e.slot(0x10C);
    // The slot holds the image's index plus one, with 0 for none; testing 0 first keeps s - 1 from
    // wrapping.
    if (s == 0 || s - 1 >= objects.size()) return std::nullopt;
    const layer::Object& image = objects[s - 1];
    draw::Spark spark;
    std::uint16_t mode_first = 0;
    if (image.kind == layer::Kind::Sprite) {
        spark.tex = {static_cast<std::int32_t>(image.slot(0xBC)), image.layer_hash, 0};
        mode_first = 0xC8;
    } else if (image.kind == layer::Kind::AnimatedSprite) {
        spark.tex = {static_cast<std::int32_t>(image.slot(0xC0)), image.layer_hash,
                     static_cast<std::uint8_t>(image.slot(0xC8))};
        mode_first = 0xED;
    } else {
        return std::nullopt;
    }
    for (std::uint16_t i = 0; i < 5; ++i)
        spark.mode[i] = static_cast<std::uint8_t>(image.slot(static_cast<std::uint16_t>(mode_first + i)));

    std::int32_t alpha = 128;
    if (p.life < p.fade)
        alpha = zvk_core::saturating_cast<std::int32_t>(static_cast<float>(p.life) / static_cast<float>(p.fade) * 128);
    // Full strength is 128, and doubling it gives 256, cut to 255. At life 17 of fade 18 it is
    // 120, so 240. Life is at least 0 here, so the division above runs only with a fade over 0.
    alpha = std::min(2 * std::clamp(alpha, 0, 255), 255);
    const std::uint32_t colour = std::uint32_t(alpha) << 24 | std::uint32_t{colour_byte(e.colour[0] * 128)} << 16 |
                                 std::uint32_t{colour_byte(e.colour[1] * 128)} << 8 | colour_byte(e.colour[2] * 128);

    // The offset is added for drawing only and never stored in the particle, so moving the
    // emitter's adjustment shifts its live particles too.
    const draw::F2 offset = adjusted_above(p.emitter).second;
    const float cx = p.pos[0] + offset[0], cy = p.pos[1] + offset[1];
    const float h = p.size / 2, c = std::cos(p.angle), sn = std::sin(p.angle);
    // The corners (-h, h), (h, h), (-h, -h) and (h, -h), each turned by x * c + y * sn and y * c -
    // x * sn. The uvs below follow the same order.
    const float corners[4][2] = {{-h * c + h * sn, h * c + h * sn},
                                 {h * c + h * sn, h * c - h * sn},
                                 {-h * c - h * sn, -h * c + h * sn},
                                 {h * c - h * sn, -h * c - h * sn}};
    const std::uint32_t uvs[4] = {uv(0, 4096), uv(4096, 4096), uv(0, 0), uv(4096, 0)};
    for (int k = 0; k < 4; ++k) spark.quad[k] = {{cx + corners[k][0], cy + corners[k][1], 0}, uvs[k], colour};
    spark.object = p.emitter;
    spark.order = image.extra;
    return spark;
}

}  // namespace zvk_vrell::frontend
