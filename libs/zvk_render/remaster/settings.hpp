#pragma once
// One stadium's remastered look: 34 numbers and colours the lighting reads
// every frame, and the kind of picture shown. It meets the rest of the
// system as a look file (object-notation text, written by the studio and
// read by the game), as the override text of ZVK_REMASTER, and through
// equality, which tells an edited look from its saved copy.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "zvk_core/result.hpp"

namespace zvk_render::remaster {

// Red, green, blue.
using Colour = std::array<float, 3>;

enum class View : std::uint32_t {
    Picture = 0,  // the finished picture
    Ao = 1,       // the ambient occlusion alone, as grey
    Share = 2,    // the indirect share of each pixel's light, as grey
};

struct Settings {
    float sun = 1.5f;
    Colour sun_tint{1.0f, 1.0f, 1.0f};
    float sun_turn = 0.0f;   // degrees round the sky
    float sun_raise = 0.0f;  // degrees up
    Colour sky{0.34f, 0.4f, 0.5f};
    Colour ground{0.17f, 0.16f, 0.12f};
    float fill = 0.25f;
    float baked = 0.7f;
    float baked_sun = 0.85f;
    float sky_gain = 1.0f;
    float lightmaps = 1.0f;
    float shadow_distance = 320.0f;
    float shadow_strength = 0.8f;
    float scene_radius = 800.0f;
    Colour fog_colour{0.6f, 0.68f, 0.8f};
    float fog_sky = 0.85f;
    float fog_density = 0.0008f;
    float fog_base = 0.0f;
    float fog_falloff = 0.012f;
    float fog_max = 0.7f;
    float fog_start = 30.0f;
    float exposure = 1.0f;
    float temperature = 0.0f;
    Colour tint{1.0f, 1.0f, 1.0f};
    float saturation = 1.0f;
    float contrast = 1.0f;
    Colour lift{0.0f, 0.0f, 0.0f};
    Colour gamma{1.0f, 1.0f, 1.0f};
    Colour gain{1.0f, 1.0f, 1.0f};
    float vignette = 0.0f;
    float ao_radius = 2.5f;
    float ao_strength = 0.8f;
    // Kept as read, so a look file round-trips; the lighting bounds its use.
    std::uint32_t ao_samples = 12;
    float probes = 1.0f;
    // Not part of the text form: a look read from text shows the picture.
    View view = View::Picture;

    // Applies "name=value" items separated by commas, in order. The first
    // bad item ends the work with its message; the items before it stay.
    zvk_core::Result<void, std::string> apply(std::string_view text);

    // Every field, `view` included; floats compare as numbers (a NaN
    // equals nothing, 0 equals -0).
    bool operator==(const Settings& other) const;

    // The whole record as object-notation text, every field named.
    std::string to_text() const;

    // The look file: a comment line and only the fields that differ from
    // their defaults.
    std::string to_look_file() const;

    // A record from object-notation text, with or without the name
    // `Settings`; fields not named keep their defaults. The error is the
    // reader's text with its line and column.
    static zvk_core::Result<Settings, std::string> from_text(std::string_view text);
};

// Whether a written value counts as the default's written value: their
// numbers pairwise within 0.00001 of the default's (relative above 1), or,
// where the numbers do not pair up, the same text.
bool same_value(std::string_view default_written, std::string_view written);

}  // namespace zvk_render::remaster
