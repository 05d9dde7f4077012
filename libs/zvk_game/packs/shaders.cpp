#include "zvk_game/packs/shaders.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "zvk_game/packs/files.hpp"
#include "zvk_packs/shader_list.hpp"

namespace zvk_game::packs {

namespace {

// The file's text, or nothing after its line on standard error. The look-up
// refuses names that climb out of the pack's shaders folder, so those are
// missing too.
template <class Entry>
std::optional<std::string> source_of(const zvk_packs::StackEntry<Entry>& e, const std::string& name) {
    const auto path = zvk_packs::Stack::shader_file(e.folder, e.entry.file);
    if (!path) {
        std::fprintf(stderr, "%s: no such file\n", name.c_str());
        return std::nullopt;
    }
    auto text = read_text(*path);
    if (!text) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), text.error().c_str());
        return std::nullopt;
    }
    return std::move(*text);
}

}  // namespace

zvk_render::custom::Shaders read_shaders(const zvk_packs::Stack& stack) {
    zvk_render::custom::Shaders out;
    for (const auto& e : zvk_packs::material_shaders(stack)) {
        std::string name = fmt::format("{}:shaders/{}", e.pack_id, e.entry.file);
        auto source = source_of(e, name);
        if (!source) continue;
        out.materials.push_back({std::move(name), std::move(*source), e.entry.textures, e.entry.materials});
    }
    for (const auto& e : zvk_packs::post_passes(stack)) {
        std::string name = fmt::format("{}:shaders/{}", e.pack_id, e.entry.file);
        auto source = source_of(e, name);
        if (!source) continue;
        zvk_render::custom::PostPass pass{std::move(name), std::move(*source), {}};
        // The numbers go to the GPU as they are, but for NaN, which no
        // shader can make sense of.
        const std::size_t given = std::min(e.entry.params.size(), pass.params.size());
        for (std::size_t i = 0; i < given; ++i)
            pass.params[i] = std::isnan(e.entry.params[i]) ? 0.0f : e.entry.params[i];
        out.post.push_back(std::move(pass));
    }
    return out;
}

std::shared_ptr<const zvk_render::custom::Shaders> shaders() {
    static const std::shared_ptr<const zvk_render::custom::Shaders> list =
        std::make_shared<const zvk_render::custom::Shaders>(read_shaders(zvk_packs::current()));
    return list;
}

}  // namespace zvk_game::packs
