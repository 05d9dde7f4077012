// WGSL: parse, validate and reflect; every entry point the validator accepts
// must then translate and compile to SPIR-V that passes validation, so that
// "accepted but untranslatable" is a failure here. No GPU is involved.
#include "fuzz/input.hpp"
#include "wgsl/glsl.hpp"
#include "wgsl/wgsl.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto shader = wgsl::load(zvk_fuzz::text_of({data, size}));
    if (!shader) return 0;
    for (const auto& ep : shader->reflection.entry_points) {
        auto compiled = wgsl::compile(*shader, ep.name);
        if (!compiled) {
            std::fprintf(stderr, "accepted but not compiled: %s\n", compiled.error().text().c_str());
            std::abort();
        }
        (void)wgsl::to_glsl(*shader->module, ep.name, {.flip_vertex_y = true});
    }
    return 0;
}
