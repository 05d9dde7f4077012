// Binary glTF: the container, then every accessor and material picture it
// names, each to a value or an error.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "zvk_assets/glb.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace glb = zvk_assets::glb;
    auto parsed = glb::parse_glb("f.glb", {data, size});
    if (!parsed) return 0;
    const auto& accessors = glb::at(parsed->json, "accessors");
    const std::size_t n = accessors.is_array() ? std::min<std::size_t>(accessors.size(), 64) : 0;
    for (std::size_t i = 0; i < n; ++i) (void)parsed->accessor(i);
    const auto& materials = glb::at(parsed->json, "materials");
    const std::size_t m = materials.is_array() ? std::min<std::size_t>(materials.size(), 8) : 0;
    for (std::size_t i = 0; i < m; ++i) (void)glb::embedded_texture(*parsed, materials[i], "m");
    return 0;
}
