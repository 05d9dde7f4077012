#pragma once
// How a material of the old data is drawn: blend mode, alpha test, depth
// writing, pre-pass, layer and sampler, decided from the old model's flags
// and the texture's render stage. Plain values; no GPU here.

#include <array>
#include <cstdint>

#include "zvk_assets/model.hpp"

namespace zvk_render {

enum class Blend : std::uint8_t { Opaque = 0, Alpha = 1, Lightmap = 2, Additive = 3, DepthOnly = 4 };

// "Opaque", "Alpha", ...: the names pipeline labels print.
const char* blend_name(Blend blend);

// The old model's blend code (the flags' second byte).
Blend blend_from_flags(std::uint8_t code);
// A render stage's blend code.
Blend blend_from_stage(std::uint8_t code);

// flags.w bits.
inline constexpr std::uint32_t lit_bit = 1;
inline constexpr std::uint32_t sky_bit = 2;
inline constexpr std::uint32_t lightmap_bit = 4;
inline constexpr std::uint32_t keep_original_bit = 8;

// The 48 bytes of the shader's `Material`.
struct MaterialUniform {
    std::array<std::uint32_t, 4> flags{};  // own texture, alpha test, reference, bits
    std::array<float, 4> uv_u{1, 0, 0, 0};
    std::array<float, 4> uv_v{0, 1, 0, 0};

    std::array<std::uint8_t, 48> bytes() const;
};

struct MaterialDecision {
    Blend blend = Blend::Opaque;
    bool depth_write = true;
    bool depth_prepass = false;
    std::uint16_t layer = 0;
    std::uint32_t sampler = 3;  // bit 0 repeats in u, bit 1 in v
    MaterialUniform uniform{};
};

// `texture_alpha`: the material's texture has a pixel with alpha below 255
// (read for imported materials only).
MaterialDecision decide_material(const zvk_assets::model::Material& material, bool texture_alpha);

// The one material of a model that has none.
MaterialDecision fallback_material();

}  // namespace zvk_render
