#pragma once
// What the layer-object natives share: how they read their argument words,
// the strict and the lenient handle tests, and the conversions from script
// numbers to fields. A strict native resolves its handle before it changes
// anything, so a bad handle leaves every object as it was.

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "zvk_core/cast.hpp"
#include "zvk_vrell/frontend/natives.hpp"

namespace zvk_vrell::frontend::objects {

using Args = std::span<const std::uint32_t>;

inline bool passed(Args args, std::size_t i) { return i < args.size(); }
inline float arg_f32(Args args, std::size_t i) { return std::bit_cast<float>(arg(args, i)); }
inline std::int32_t arg_i32(Args args, std::size_t i) { return static_cast<std::int32_t>(arg(args, i)); }
// The old scripts pass booleans as bytes: only the low byte counts.
inline bool arg_bool(Args args, std::size_t i) { return (arg(args, i) & 0xFF) != 0; }
inline std::uint32_t word(float v) { return std::bit_cast<std::uint32_t>(v); }
inline vm::Result<Reply> done_f32(float v) { return done(word(v)); }

// The index of a handle's object, or the strict natives' error.
inline vm::Result<std::size_t> strict(FrontEnd& fe, std::uint32_t handle) {
    auto o = fe.obj(handle);
    if (!o) return zvk_core::fail(std::move(o.error()));
    return handle_index(handle);
}

// The index of a handle's object; nothing for any other word.
inline std::optional<std::size_t> lenient(const FrontEnd& fe, std::uint32_t handle) {
    if (!is_handle(handle) || handle_index(handle) >= fe.objects.size()) return std::nullopt;
    return handle_index(handle);
}

// The layer of an object; null when a script-built list left it none.
inline layer::Layer* layer_of(FrontEnd& fe, std::size_t object) {
    const std::size_t l = fe.objects[object].layer;
    return l < fe.layers.size() ? &fe.layers[l] : nullptr;
}

// Milliseconds as front-end frames (24 a second): negative and NaN give 0,
// beyond the u32 range its largest value.
inline std::uint32_t frames_of(std::int32_t ms) {
    return zvk_core::saturating_cast<std::uint32_t>(std::trunc(static_cast<float>(ms) * 0.024f));
}

std::span<const NamedHandler> placement_natives();
std::span<const NamedHandler> tree_natives();
std::span<const NamedHandler> action_natives();
std::span<const NamedHandler> text_natives();
std::span<const NamedHandler> sprite_natives();
std::span<const NamedHandler> puppet_natives();

}  // namespace zvk_vrell::frontend::objects
