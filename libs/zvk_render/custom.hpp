#pragma once
// The packs' own shaders as the renderer takes them: material shaders that
// stand in for the stock fragment stage of the materials their patterns
// name, and post passes run in order over the finished picture.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_render::custom {

struct MaterialShader {
    std::string name;  // "{pack id}:shaders/{file}"
    std::string source;  // WGSL
    std::vector<std::string> textures;  // patterns matched against texture paths
    std::vector<std::string> materials;  // patterns matched against material names
};

struct PostPass {
    std::string name;  // "{pack id}:shaders/{file}"
    std::string source;  // WGSL
    std::array<float, 8> params{};  // the entry's numbers, 0 past those given
};

struct Shaders {
    std::vector<MaterialShader> materials;  // top pack first
    std::vector<PostPass> post;  // bottom pack first

    // The 1-based position of the first material shader whose material
    // patterns match `material` or, when a texture path is given, whose
    // texture patterns match it (backslashes read as slashes); 0 for the
    // stock shader.
    std::uint16_t material_for(std::string_view material, std::optional<std::string_view> texture) const;
};

// Whether `text` matches `pattern`, letter case ignored: "?" is any one
// character and "*" any run of them, "/" included.
bool glob(std::string_view pattern, std::string_view text);

// Parses and validates a pack shader compiled after `interface` (the two
// joined by one line feed) and asks for its `@fragment fn fs_main`. Errors
// are placed in the pack's own lines ("line 3:7: ...") or, where they lie
// in the interface, "(the engine's interface, line 40) ...".
zvk_core::Result<void, std::string> check(std::string_view interface, std::string_view source);
// `check` after the material interface (remaster.wgsl).
zvk_core::Result<void, std::string> check_material(std::string_view source);
// `check` after the post pass interface (post.wgsl).
zvk_core::Result<void, std::string> check_post(std::string_view source);

}  // namespace zvk_render::custom
