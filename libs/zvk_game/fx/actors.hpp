#pragma once
// The actors the effects attach to, the per-frame states the match scene
// builds for them, and the rules that pick which actors an effect runs on:
// pattern matching, triggers, heading frames.

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zvk_game/fx/blocks.hpp"

namespace zvk_game::fx {

struct Actor {
    // Declaration order is the sort order.
    enum class Kind : std::uint8_t { Player, Lobbet, Rammet, Hoop, Whisket, World };
    Kind kind = Kind::World;
    std::uint32_t index = 0;  // Player, Rammet and Hoop only; ignored for the others

    static Actor player(std::uint32_t i) { return {Kind::Player, i}; }
    static Actor rammet(std::uint32_t i) { return {Kind::Rammet, i}; }
    static Actor hoop(std::uint32_t i) { return {Kind::Hoop, i}; }
    static Actor of(Kind k) { return {k, 0}; }

    bool has_index() const { return kind == Kind::Player || kind == Kind::Rammet || kind == Kind::Hoop; }
    bool operator==(const Actor& o) const { return kind == o.kind && (!has_index() || index == o.index); }
    std::strong_ordering operator<=>(const Actor& o) const {
        if (kind != o.kind) return kind <=> o.kind;
        return has_index() ? index <=> o.index : std::strong_ordering::equal;
    }
};

struct ActorState {
    Actor actor;
    std::vector<std::string> tags;  // trigger words, compared exactly
    std::string name;               // players' role name, empty otherwise
    std::uint32_t team = 0;
    Vec3 position{};
    Vec3 velocity{};
    Vec3 facing{0, 0, 1};  // only x and z give the heading
};

// right, up, forward of an actor's heading; a local (a, b, c) is
// right * a + up * b + forward * c.
struct Frame {
    Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    Vec3 operator()(const Vec3& local) const;
};

Frame heading_frame(const Vec3& facing);

bool matches(const Pattern& locator, const ActorState& state);

// `trigger_parent` counts by its kind only: World takes the words of the
// list's first World state, anything else those of the matched actor.
bool trigger_on(const std::string& node, const Pattern& trigger_parent, const ActorState& matched,
                std::span<const ActorState> states);

// The first state whose actor equals `actor`, or none.
const ActorState* find_state(std::span<const ActorState> states, const Actor& actor);

// Limits of emission rate, particle life and size: a maximum counts only
// above 0, and a NaN bound is ignored.
float clamp_rule(float value, float min, float max);

// Fade-in over the first `fade_in` of a life fraction, fade-out over the
// last `fade_out`.
float fade(float fraction, float fade_in, float fade_out);

}  // namespace zvk_game::fx
