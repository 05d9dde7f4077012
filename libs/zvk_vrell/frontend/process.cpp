// One frame of a layer: the per-frame handlers, the running actions stepped
// toward their ends, the callbacks of the actions that ended, and the
// animated sprites' programs.

#include <array>
#include <cmath>

#include "zvk_core/cast.hpp"
#include "zvk_vrell/frontend/finish.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/spline.hpp"

namespace zvk_vrell::frontend {

namespace {

enum : std::uint8_t { Alpha = 0, Colour = 1, Position = 2, Size = 3, Timer = 4, Spline = 5, Animation = 6 };
constexpr std::uint32_t kNotProcessed = 0x2, kOutOfPlay = 0x8;
constexpr std::size_t kPerFrame = 10;

float lerp(float from, float to, float t) { return from + (to - from) * t; }

// The frame of a sprite animation at progress t: a value the 32-bit frame
// cannot hold reads as its lowest.
std::uint32_t animation_frame(const layer::Action& a, float t) {
    const float span = static_cast<float>(a.params[0]);
    const float n = static_cast<std::int32_t>(a.params[1]) > 0 ? t * span : (1.0f - t) * span;
    if (!std::isfinite(n) || std::fabs(n) >= 2147483648.0f) return 0x80000000u;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(n));
}

// Shows the frame, learning the base from the image binding first. The
// base plus the frame wraps in 32 bits, as the script's words do.
void show_frame(layer::Object& o, layer::Action& a, std::uint32_t frame) {
    if (a.options[1] == 0) {
        const std::uint32_t binding = o.slot(0xFF00);
        if (binding == 0) return;
        a.options[2] = static_cast<std::uint8_t>(binding >> 23);
        a.options[1] = 1;
    }
    if (frame == a.params[2]) return;
    o.set_slot(0xFF0C, (std::uint32_t{a.options[2]} + frame) & 0xFF);
    a.params[2] = frame;
}

// One frame of a running action.
void advance(layer::Object& o, layer::Action& a, const memory::Memory& memory) {
    const float t = static_cast<float>(a.elapsed) / static_cast<float>(a.frames);
    switch (a.kind) {
        case Alpha: o.colour[3] = lerp(a.from[0], a.to[0], t); break;
        case Colour:
            for (int k = 0; k < 3; ++k) o.colour[k] = lerp(a.from[k], a.to[k], t);
            break;
        case Position:
            for (int k = 0; k < 3; ++k) o.position[k] = lerp(a.from[k], a.to[k], t);
            o.position[3] = 0.0f;
            break;
        case Size:
            o.width = zvk_core::saturating_cast<std::uint16_t>(lerp(a.from[0], a.to[0], t));
            o.height = zvk_core::saturating_cast<std::uint16_t>(lerp(a.from[1], a.to[1], t));
            break;
        case Spline:
            // A step whose keys do not read leaves the object where it was
            // and ends the path: the action completes on the next frame.
            if (!spline::update(o, a.options[0], memory, a.params[0], a.params[1], t, a.options[1] != 0, a.elapsed,
                                a.frames))
                a.elapsed = a.frames;
            break;
        case Animation: show_frame(o, a, animation_frame(a, t)); break;
        default: break;
    }
}

}  // namespace

vm::Result<void> FrontEnd::process(vm::Vm& vm, std::size_t layer) {
    if (layer >= layers.size()) return {};
    const std::vector<std::size_t> list = layers[layer].objects;
    const std::size_t script = layers[layer].script;
    std::vector<Callback> done;
    for (std::size_t i : list) {
        if (i >= objects.size() || (objects[i].flags & (kOutOfPlay | kNotProcessed)) != 0) continue;
        if (const std::uint32_t key = objects[i].handlers[kPerFrame]; key != 0) {
            if (auto r = call_in_layer(vm, objects[i].layer, key, std::array{layer::handle(i)}); !r) return r;
        }
        layer::Object& o = objects[i];
        for (std::size_t k = 0; k < o.actions.size();) {
            layer::Action a = o.actions[k];
            if (a.elapsed != UINT32_MAX) ++a.elapsed;
            if (a.elapsed < a.frames) {
                advance(o, a, vm.memory);
                o.actions[k++] = a;
                continue;
            }
            if (finish(o, a)) {
                a.elapsed = 0;
                o.actions[k++] = a;
                continue;
            }
            o.actions.erase(o.actions.begin() + static_cast<std::ptrdiff_t>(k));
            if (a.done_callback != 0) done.push_back({script, a.done_callback, layer::handle(i)});
        }
        if (o.kind == layer::Kind::AnimatedSprite) layer::animate(o);
    }
    for (const Callback& c : done) {
        if (auto r = call_script(vm, c.script, c.function, std::array{c.argument}); !r) return r;
    }
    return {};
}

}  // namespace zvk_vrell::frontend
