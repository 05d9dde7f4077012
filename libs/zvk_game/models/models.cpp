/*
 * Loads a scene model by name from the disc and, when the pack stack has a file for that name,
 * gives that one instead. The disc model is loaded first in either case: its skeleton decides how
 * the replacement is read, and its result, model or error, is the fallback when there is no
 * replacement or it fails to load.
 */
#include "zvk_game/models/models.hpp"

#include <iostream>
#include <optional>

#include <fmt/format.h>

#include "zvk_assets/glb.hpp"

namespace zvk_game::models {

namespace {

std::string joined(const std::vector<std::string>& names) { return fmt::format("{}", fmt::join(names, ", ")); }

}  // namespace

zvk_core::Result<zvk_assets::model::Model, std::string> load(const zvk_assets::vfs::Vfs& vfs,
                                                              const zvk_assets::texture::TextureIndex& textures,
                                                              std::string_view name) {
    return load(vfs, textures, name, zvk_packs::current(), std::cerr);
}

zvk_core::Result<zvk_assets::model::Model, std::string> load(const zvk_assets::vfs::Vfs& vfs,
                                                              const zvk_assets::texture::TextureIndex& textures,
                                                              std::string_view name, const zvk_packs::Stack& stack,
                                                              std::ostream& log) {
    using Out = zvk_core::Result<zvk_assets::model::Model, std::string>;
    auto disc = zvk_assets::model::load(vfs, textures, name);
    // Moves the disc model out, so it may run only once per call; both uses return at once.
    const auto disc_result = [&]() -> Out {
        if (disc) return std::move(*disc);
        return tl::unexpected(disc.error().text());
    };

    const std::optional<std::filesystem::path> replacement = stack.model(name);
    // Without a replacement nothing is logged, even when the disc load failed.
    if (!replacement) return disc_result();
    const std::string path = replacement->string();

    // False both for a disc model without a skeleton and for a failed disc load, so a pack can
    // supply a name that the disc lacks, as static scenery.
    const bool skinned = disc && disc->skeleton;
    auto loaded = skinned ? zvk_assets::glb::load(vfs, textures, path, disc->skeleton->path, name, true)
                          : zvk_assets::glb::load_scenery(path);
    if (!loaded) {
        // If the disc load failed too, the caller gets the disc's error and this line is the only
        // trace of the replacement's.
        log << fmt::format("{}: {}; the game's model is drawn\n", path, loaded.error().text());
        return disc_result();
    }

    const zvk_assets::glb::GlbReport& report = loaded->report;
    log << fmt::format("{}: {} ({})\n", name, path, skinned ? "on the original's skeleton" : "static");
    // The findings below are only told; none of them rejects the replacement.
    if (!report.unmatched_joints.empty()) {
        log << fmt::format("{}: joints with no bone of that name (their vertices ride the root): {}\n", path,
                           joined(report.unmatched_joints));
    }
    for (const std::string& material : report.untextured_materials)
        log << fmt::format("{}: material {} has no texture: not drawn\n", path, material);
    if (!report.unnamed_morph_targets.empty()) {
        log << fmt::format("{}: morph targets not named morphNN (the weight channel) are left out: {}\n", path,
                           joined(report.unnamed_morph_targets));
    }
    return std::move(loaded->model);
}

}  // namespace zvk_game::models
