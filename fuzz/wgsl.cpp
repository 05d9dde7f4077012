// WGSL: parse, validate and reflect, then every entry point to GLSL. No
// GPU and no SPIR-V compiler are involved.
#include "fuzz/input.hpp"
#include "wgsl/glsl.hpp"
#include "wgsl/wgsl.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto shader = wgsl::load(zvk_fuzz::text_of({data, size}));
    if (!shader) return 0;
    for (const auto& ep : shader->reflection.entry_points) {
        (void)wgsl::to_glsl(*shader->module, ep.name);
        (void)wgsl::to_glsl(*shader->module, ep.name, {.flip_vertex_y = true});
    }
    return 0;
}
