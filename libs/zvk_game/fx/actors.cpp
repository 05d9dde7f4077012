/*
 * Decides which actors an effect runs on and supplies the maths for placing and limiting it. A
 * pattern is held against one state by matches; trigger_on takes the matched state and looks for
 * the effect's trigger word in a tag list; heading_frame turns a facing into axes for local
 * offsets. The functions work on what is passed in and keep nothing between calls.
 */
#include "zvk_game/fx/actors.hpp"

#include <algorithm>
#include <cmath>

#include "zvk_core/float_order.hpp"

namespace zvk_game::fx {

Vec3 Frame::operator()(const Vec3& l) const {
    return {right[0] * l[0] + up[0] * l[1] + forward[0] * l[2], right[1] * l[0] + up[1] * l[1] + forward[1] * l[2],
            right[2] * l[0] + up[2] * l[1] + forward[2] * l[2]};
}

Frame heading_frame(const Vec3& facing) {
    float hx = 0, hz = 1;
    const float length = std::sqrt(facing[0] * facing[0] + facing[2] * facing[2]);
    // A vertical, zero or NaN facing keeps the +z heading instead of dividing by zero. Facing (3,
    // 9, 4) has length 5 and gives forward (0.6, 0, 0.8) and right (0.8, 0, -0.6).
    if (length > 0 && std::isfinite(length)) {
        hx = facing[0] / length;
        hz = facing[2] / length;
    }
    return {{hz, 0, -hx}, {0, 1, 0}, {hx, 0, hz}};
}

bool matches(const Pattern& p, const ActorState& s) {
    using K = Pattern::Kind;
    using A = Actor::Kind;
    switch (p.kind) {
        case K::Actor:
            if (s.actor.kind != A::Player) return false;
            if (p.team && s.team != *p.team) return false;
            if (p.only && !s.name.starts_with(*p.only)) return false;
            // An empty prefix starts every name, so an empty except refuses every player.
            if (p.except && s.name.starts_with(*p.except)) return false;
            return true;
        case K::Lobbet:
            return s.actor.kind == A::Lobbet;
        case K::Rammet:
            return s.actor.kind == A::Rammet;
        case K::Hoop:
            return s.actor.kind == A::Hoop;
        case K::Whisket:
            return s.actor.kind == A::Whisket;
        case K::World:
            return s.actor.kind == A::World;
        case K::Nothing:
            return false;
    }
    return false;
}

bool trigger_on(const std::string& node, const Pattern& trigger_parent, const ActorState& matched,
                std::span<const ActorState> states) {
    if (node == "ALWAYS_ON") return true;
    if (node.empty() || node == "NONE" || node == "NEVER") return false;
    const ActorState* source = &matched;
    if (trigger_parent.kind == Pattern::Kind::World) source = find_state(states, Actor::of(Actor::Kind::World));
    if (source == nullptr) return false;
    return std::find(source->tags.begin(), source->tags.end(), node) != source->tags.end();
}

const ActorState* find_state(std::span<const ActorState> states, const Actor& actor) {
    for (const ActorState& s : states) {
        if (s.actor == actor) return &s;
    }
    return nullptr;
}

float clamp_rule(float value, float min, float max) {
    // The minimum is applied last and wins over a smaller maximum: value 5 with min 4 and max 3
    // gives 4.
    if (max > 0) value = zvk_core::float_min(value, max);
    return zvk_core::float_max(value, min);
}

float fade(float f, float in, float out) {
    float a = in > 0 && f < in ? f / in : 1.0f;
    // Overlapping fades take the smaller value; f 0.9 with out 0.2 gives 0.5.
    if (out > 0 && f > 1 - out) a = zvk_core::float_min(a, (1 - f) / out);
    return a;
}

}  // namespace zvk_game::fx
