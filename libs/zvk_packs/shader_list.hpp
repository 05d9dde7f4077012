#pragma once
// A pack's shader list, "shaders.ron" in its "shaders" folder: the material
// shaders with the texture and material patterns they are used for, and the
// post passes with their parameters. Also the stack's gathering of every
// enabled pack's entries.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_packs/error.hpp"
#include "zvk_packs/stack.hpp"

namespace zvk_packs {

struct MaterialShaderEntry {
    std::string file;  // relative to the shaders folder; "/" or "\" between folders
    std::vector<std::string> textures;  // texture name patterns
    std::vector<std::string> materials;  // material name patterns

    // "shader/material/{stem}": two packs' shaders of one stem overlap.
    std::string slot() const;

    bool operator==(const MaterialShaderEntry&) const = default;
};

struct PostPassEntry {
    std::string file;
    std::vector<float> params;  // the first eight reach the shader

    // "shader/post/{pack_id}/{stem}": post passes of two packs never overlap.
    std::string slot(std::string_view pack_id) const;

    bool operator==(const PostPassEntry&) const = default;
};

struct ShaderList {
    std::vector<MaterialShaderEntry> materials;  // in priority order
    std::vector<PostPassEntry> post;  // in drawing order

    // "shaders.ron" in `folder`; a missing file is the empty list. Errors
    // are "{file}: {reason}".
    static Result<ShaderList> read(const std::filesystem::path& folder);

    // Makes `folder` with its parents, then replaces "shaders.ron" in it.
    Result<void> write(const std::filesystem::path& folder) const;

    // The pretty text of "shaders.ron", ending in a line feed.
    std::string to_text() const;

    bool operator==(const ShaderList&) const = default;
};

// A shader file's name as slots use it: after the last "/", every trailing
// ".wgsl" removed, ASCII lower case.
std::string shader_stem(std::string_view file);

// One entry gathered from the stack, with the pack it came from.
template <class Entry>
struct StackEntry {
    std::string pack_id;
    std::filesystem::path folder;  // the pack's shaders folder
    Entry entry;
};

// The enabled packs' post passes, bottom pack first, each list in file
// order. A pack whose list does not read adds nothing, silently: the pack
// checks report it.
std::vector<StackEntry<PostPassEntry>> post_passes(const Stack& stack);

// The enabled packs' material shaders, top pack first, so that the first
// match wins for the top pack.
std::vector<StackEntry<MaterialShaderEntry>> material_shaders(const Stack& stack);

}  // namespace zvk_packs
