/*
 * Maps blend codes and material flags to the values a draw needs. The decision has two steps: the
 * old flags, or the texture's alpha for other materials, give a first answer, then a render stage,
 * if present, overrides blend, depth and alpha test but leaves layer and sampler alone.
 */
#include "zvk_render/material.hpp"

#include <algorithm>
#include <cstring>

namespace zvk_render {

const char* blend_name(Blend blend) {
    switch (blend) {
        case Blend::Opaque: return "Opaque";
        case Blend::Alpha: return "Alpha";
        case Blend::Lightmap: return "Lightmap";
        case Blend::Additive: return "Additive";
        case Blend::DepthOnly: return "DepthOnly";
    }
    return "Opaque";
}

Blend blend_from_flags(std::uint8_t code) {
    if (code == 1 || code == 14) return Blend::Opaque;
    if (code == 20) return Blend::Lightmap;
    return Blend::Alpha;
}

Blend blend_from_stage(std::uint8_t code) {
    switch (code) {
        case 1:
        case 14: return Blend::Opaque;
        case 7:
        case 8:
        case 12:
        case 13: return Blend::Additive;
        case 19: return Blend::DepthOnly;
        case 20:
        case 21: return Blend::Lightmap;
        default: return Blend::Alpha;
    }
}

std::array<std::uint8_t, 48> MaterialUniform::bytes() const {
    std::array<std::uint8_t, 48> out{};
    std::memcpy(out.data(), flags.data(), 16);
    std::memcpy(out.data() + 16, uv_u.data(), 16);
    std::memcpy(out.data() + 32, uv_v.data(), 16);
    return out;
}

MaterialDecision decide_material(const zvk_assets::model::Material& material, bool texture_alpha) {
    MaterialDecision d;
    std::uint32_t alpha_test = 0;
    std::uint32_t alpha_ref = 192;
    if (material.old_flags) {
        d.sampler = (material.flag16 ? 1u : 0u) + (material.flag17 ? 2u : 0u);
        // The high byte of `mode` is the blend code and the low byte the layer: 0x1403 gives code
        // 20, Lightmap, and layer 3.
        d.blend = blend_from_flags(static_cast<std::uint8_t>(material.mode >> 8));
        alpha_test = material.flag18 ? 2 : 0;
        d.depth_write = material.flag19_clear;
        d.layer = material.mode & 0xFF;
    } else if (texture_alpha) {
        d.blend = Blend::Alpha;
        d.depth_write = false;
        // One above 255, the highest layer the old flags can give.
        d.layer = 256;
    } else {
        alpha_test = 1;
    }
    if (const auto& stage = material.render) {
        d.blend = blend_from_stage(stage->blend);
        d.depth_write = !stage->no_depth_write;
        d.depth_prepass = stage->zfill;
        // Here the stage's reference is raised to at least 192: 128 becomes 192 and 200 stays.
        // Without flag18 the next branch keeps 128 as it is.
        if (material.old_flags && d.blend == Blend::Alpha && stage->alpha_test && material.flag18) {
            alpha_test = 2;
            alpha_ref = std::max<std::uint32_t>(stage->alpha_ref, 192);
        } else if (stage->alpha_test) {
            alpha_test = 2;
            alpha_ref = stage->alpha_ref;
        } else {
            alpha_test = 0;
            alpha_ref = 0;
        }
    }
    const std::uint32_t own_texture = material.texture || material.image ? 1 : 0;
    const std::uint32_t bits = lit_bit | (d.blend == Blend::Lightmap ? lightmap_bit : 0);
    d.uniform.flags = {own_texture, alpha_test, alpha_ref, bits};
    return d;
}

// Equals what `decide_material` gives a material without old flags, stage, texture or alpha.
MaterialDecision fallback_material() {
    MaterialDecision d;
    d.uniform.flags = {0, 1, 192, lit_bit};
    return d;
}

}  // namespace zvk_render
