/*
 * Reads the wavy flag definitions and uploads a model for each flag whose texture bank can be
 * found. The definitions script is looked up in group 0's folders only, while each bank is looked
 * up in the folders of the group its texture names. A flag that fails is logged and passed over,
 * so the others still appear.
 */
#include "zvk_game/stadium/flags.hpp"

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/stadium/look.hpp"

namespace zvk_game::stadium {

Flags Flags::load(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                  const GroupFolders& folders, const zvk_render::flags::FlagNaming& naming, std::uint64_t key,
                  std::ostream& log) {
    Flags out;
    // Set before the early return, so that a stadium without a flags script also carries the key
    // it was loaded for.
    out.key = key;
    const auto path = group_file(vfs, folders[0], "wavyflags.cli");
    if (!path) return out;
    auto text = vfs.read(*path);
    if (!text) {
        log << *path << ": " << text.error().text() << '\n';
    } else {
        for (const std::string& problem : out.flags.load(*text, naming))
            log << fmt::format("{}: {}: ignored\n", *path, problem);
    }
    const std::size_t count = std::min<std::size_t>(out.flags.count, zvk_render::flags::slot_count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& texture = out.flags.flags[i].texture;
        if (!texture) continue;
        const auto group = static_cast<std::size_t>(texture->group);
        // A group number of 3 or more has no folder list; it counts as a missing bank instead of
        // indexing past the array.
        const auto bank = group < folders.size() ? group_file(vfs, folders[group], texture->name + ".fsh")
                                                 : std::optional<std::string>();
        if (!bank) {
            log << fmt::format("{}: flag {}'s texture {} in {} is not loaded\n", *path, i,
                               zvk_core::debug_str(texture->name), zvk_render::flags::name(texture->group));
            continue;
        }
        auto uploaded = renderer.upload_model(gpu, vfs, out.flags.model(i, *bank, 0.0));
        if (!uploaded) {
            log << fmt::format("{}: flag {}: {}\n", *path, i, uploaded.error());
            continue;
        }
        renderer.set_lit(gpu, *uploaded, false);
        // Skipped flags leave gaps, so the number travels with the model: if only flags 0 and 2
        // upload, the entries are numbered 0 and 2.
        out.models.emplace_back(i, std::move(*uploaded));
    }
    log << fmt::format("{}: {} flags drawn\n", *path, out.models.size());
    return out;
}

}  // namespace zvk_game::stadium
