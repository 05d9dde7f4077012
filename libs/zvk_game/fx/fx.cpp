/*
 * Loads everything the match's effects need from the files under six folders. The file list is
 * filtered once and then walked twice: first for the .gro material groups, then for the definition
 * files, whose blocks refer to those groups. Descriptors are joined to behaviours at the end, when
 * all files are in. Files that cannot be read or parsed are skipped.
 */
#include "zvk_game/fx/fx.hpp"

#include <cstdio>
#include <variant>

#include <fmt/format.h>

#include "zvk_assets/model.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/text_defs.hpp"

namespace zvk_game::fx {
namespace {

std::optional<Material> group(const GroupTable& groups, const char* name) {
    const auto it = groups.find(name);
    if (it == groups.end()) return std::nullopt;
    return it->second;
}

}  // namespace

Fx Fx::load(const zvk_assets::vfs::Vfs& vfs, std::string_view stadium, std::string_view hoops) {
    namespace td = zvk_formats::text_defs;
    Fx fx;
    fx.folders = {"stadium/MatchCom/fx",
                  "stadium/GameCom/fx",
                  "stadium/Common/fx",
                  fmt::format("stadium/{}/fx", hoops),
                  fmt::format("stadium/{}/gfx", hoops),
                  fmt::format("stadium/{}/fx", stadium)};
    std::vector<std::string> prefixes;
    // The closing slash keeps a sibling such as fxold from passing as fx.
    for (const std::string& f : fx.folders) prefixes.push_back(zvk_core::ascii_lower(f) + "/");

    std::vector<std::pair<std::string, std::string>> files;  // (path, lower-cased path)
    for (std::string& path : vfs.paths()) {
        std::string lower = zvk_core::ascii_lower(path);
        for (const std::string& p : prefixes) {
            if (lower.starts_with(p)) {
                files.emplace_back(std::move(path), std::move(lower));
                // Both strings were moved from, so the search must stop here; it also keeps a file
                // from being listed twice when two folders coincide.
                break;
            }
        }
    }

    // Must be complete before read_blocks runs, since a material copies its group at that moment.
    GroupTable groups;
    for (const auto& [path, lower] : files) {
        if (!lower.ends_with(".gro")) continue;
        if (auto bytes = vfs.read(path)) add_groups(groups, *bytes);
    }
    fx.ball_materials = {group(groups, "lobbet_normal"), group(groups, "lobbet_held"), group(groups, "rammet_normal")};
    fx.ring_material = group(groups, "h_ring_00");
    // Without a ring material the model is not loaded, and no error is printed.
    if (fx.ring_material) {
        const zvk_assets::texture::TextureIndex none{};
        auto model = zvk_assets::model::load(vfs, none, fmt::format("stadium/{}/gfx/singlehoop.fpm", hoops));
        if (model) fx.ring_tris = ring_mesh(*model);
        else std::fputs(fmt::format("the challenge's rings: {}\n", model.error().text()).c_str(), stderr);
    }

    if (auto cli = vfs.read("stadium/Common/fx/goalfx.cli")) fx.goal_render.apply(zvk_core::utf8_lossy(*cli));

    Definitions defs;
    for (const auto& [path, lower] : files) {
        if (!lower.ends_with(".pot") && !lower.ends_with(".got") && !lower.ends_with(".trl")) continue;
        auto bytes = vfs.read(path);
        if (!bytes) continue;
        auto parsed = td::parse(td::Kind::Pot, *bytes);
        if (!parsed) continue;
        read_blocks(path, std::get<std::vector<td::FxBlock>>(*parsed), groups, defs);
    }
    fx.geoms = std::move(defs.geoms);
    fx.trails = std::move(defs.trails);
    // Needs the behaviours of all files, so it cannot move into the loop.
    fx.descriptors = resolve(defs);
    return fx;
}

}  // namespace zvk_game::fx
