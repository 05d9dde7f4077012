#pragma once
// Translation of one entry point of a validated module to GLSL 4.50 for
// Vulkan. WGSL's defined behaviour is kept where GLSL leaves it open:
// indices are clamped into range, integer division by zero and overflow give
// WGSL's results, `round` rounds halves to even, float-to-integer
// conversions saturate, and texel loads are clamped to the texture.

#include "wgsl/ast.hpp"

#include <tl/expected.hpp>

#include <string>
#include <string_view>

namespace wgsl {

struct GlslOptions {
    // WebGPU's clip space has y up, Vulkan's y down. The GPU layer turns its
    // viewports upside down to make up for it; set this instead when drawing
    // with plain Vulkan viewports, to negate the vertex position's y.
    bool flip_vertex_y = false;
};

tl::expected<std::string, Error> to_glsl(const Module& validated, std::string_view entry_point,
                                         const GlslOptions& options = {});

}  // namespace wgsl
