/*
 * Ties the text name of each persisted setting to its member of Settings, so that code can walk a
 * look in a fixed order without naming the members one by one. The helper functions build the
 * entries and the table lists them; a reader picks the member pointer by the entry's kind.
 */
#pragma once
// The persisted fields of a look in the order of its text form (internal
// to the look settings).

#include <array>
#include <cstdint>
#include <string_view>

#include "zvk_render/remaster/settings.hpp"

namespace zvk_render::remaster::detail {

enum class FieldKind { Number, Colour, Count };

// Just one of the three pointers is set, the one that kind names; going through either of the
// others would dereference a null member pointer.
struct Field {
    std::string_view name;
    FieldKind kind;
    float Settings::*number = nullptr;
    Colour Settings::*colour = nullptr;
    std::uint32_t Settings::*count = nullptr;
};

// These helpers set kind and pointer together, and the parameter type stops a member of another
// type from being listed under the wrong kind.
constexpr Field number(std::string_view name, float Settings::*m) { return {name, FieldKind::Number, m, nullptr, nullptr}; }
constexpr Field colour(std::string_view name, Colour Settings::*m) { return {name, FieldKind::Colour, nullptr, m, nullptr}; }
constexpr Field count(std::string_view name, std::uint32_t Settings::*m) { return {name, FieldKind::Count, nullptr, nullptr, m}; }

// The size must follow the list: too many entries fail to compile, but too few leave trailing ones
// with an empty name, kind Number and null pointers.
inline constexpr std::array<Field, 34> fields{
    number("sun", &Settings::sun),
    colour("sun_tint", &Settings::sun_tint),
    number("sun_turn", &Settings::sun_turn),
    number("sun_raise", &Settings::sun_raise),
    colour("sky", &Settings::sky),
    colour("ground", &Settings::ground),
    number("fill", &Settings::fill),
    number("baked", &Settings::baked),
    number("baked_sun", &Settings::baked_sun),
    number("sky_gain", &Settings::sky_gain),
    number("lightmaps", &Settings::lightmaps),
    number("shadow_distance", &Settings::shadow_distance),
    number("shadow_strength", &Settings::shadow_strength),
    number("scene_radius", &Settings::scene_radius),
    colour("fog_colour", &Settings::fog_colour),
    number("fog_sky", &Settings::fog_sky),
    number("fog_density", &Settings::fog_density),
    number("fog_base", &Settings::fog_base),
    number("fog_falloff", &Settings::fog_falloff),
    number("fog_max", &Settings::fog_max),
    number("fog_start", &Settings::fog_start),
    number("exposure", &Settings::exposure),
    number("temperature", &Settings::temperature),
    colour("tint", &Settings::tint),
    number("saturation", &Settings::saturation),
    number("contrast", &Settings::contrast),
    colour("lift", &Settings::lift),
    colour("gamma", &Settings::gamma),
    colour("gain", &Settings::gain),
    number("vignette", &Settings::vignette),
    number("ao_radius", &Settings::ao_radius),
    number("ao_strength", &Settings::ao_strength),
    count("ao_samples", &Settings::ao_samples),
    number("probes", &Settings::probes),
};

}  // namespace zvk_render::remaster::detail
