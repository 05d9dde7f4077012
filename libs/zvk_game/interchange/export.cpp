/*
 * Converts game models to binary glTF and writes each at its slot's path below the output folder.
 * One model goes through name check, load and conversion in memory before the disk is touched, so
 * a refused name or a model that does not load leaves no folder behind. The command builds the
 * texture index once, exports the models in the order given, prints a line for each and stops at
 * the first failure.
 */
#include "zvk_game/interchange/export.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "zvk_assets/glb_export.hpp"
#include "zvk_assets/model.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_core/files.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_packs/pack.hpp"

namespace zvk_game::interchange {
namespace fs = std::filesystem;

namespace {

// The slot path under `out`, or none when a component could climb out of it.
std::optional<fs::path> under(const fs::path& out, std::string_view slot) {
    fs::path path = out;
    std::size_t start = 0;
    while (true) {
        // The last part has no slash after it; the minimum turns "not found" into the slot's
        // length, which is what ends the loop.
        const std::size_t end = std::min(slot.find('/', start), slot.size());
        const std::string_view part = slot.substr(start, end - start);
        // An empty part comes from an empty slot or a leading, trailing or doubled slash. Dots are
        // refused and not resolved, so "a/../b" fails too although it would stay inside.
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        path /= part;
        if (end == slot.size()) return path;
        start = end + 1;
    }
}

}  // namespace

zvk_core::Result<Exported, std::string> export_model(const zvk_assets::vfs::Vfs& vfs,
                                                     const zvk_assets::texture::TextureIndex& textures,
                                                     std::string_view name, const fs::path& out) {
    const auto path = under(out, zvk_packs::model_slot(name));
    if (!path) return tl::make_unexpected(fmt::format("{}: not a name that can be written under {}", name, out.string()));
    auto model = zvk_assets::model::load(vfs, textures, name);
    if (!model) return tl::make_unexpected(fmt::format("{}: {}", name, model.error().text()));
    auto result = zvk_assets::gltf_out::export_model(vfs, *model);

    const fs::path folder = path->parent_path();
    std::error_code ec;
    // A folder that already exists is no error here, and with `ec` a failure comes back as a value
    // instead of an exception.
    fs::create_directories(folder, ec);
    if (ec) return tl::make_unexpected(fmt::format("{}: {}", folder.string(), ec.message()));
    fs::path temp = *path;
    // Appended to the whole name, as in keeper.glb.part, so the temporary sits beside its target
    // in the folder just made.
    temp += ".part";
    if (auto written = zvk_core::write_atomic(*path, temp, result.bytes); !written)
        return tl::make_unexpected(fmt::format("{}: {}", path->string(), written.error().text()));
    return Exported{*path, std::move(result.report)};
}

void export_models(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    // Leaves before the index is built, so no models means no work and no output.
    if (args.words.empty()) return;
    const fs::path out = args.out ? fs::path(*args.out) : fs::path("work/export");
    const auto textures = zvk_assets::texture::TextureIndex::build(vfs);
    for (const std::string& name : args.words) {
        auto exported = export_model(vfs, textures, name, out);
        // `fail` ends the process, so the result below holds a value.
        if (!exported) fail(exported.error());
        const auto& r = exported->report;
        fmt::print("{}: {} ({} meshes, {} vertices, {} joints, {} morph channels, {} textures)\n", name,
                   exported->path.string(), r.meshes, r.vertices, r.joints, r.morph_channels, r.textures);
        // A texture that does not read is reported but does not fail the export.
        for (const std::string& material : r.untextured_materials) {
            fmt::print("  {}: its texture did not read; written untextured\n", material);
        }
    }
}

}  // namespace zvk_game::interchange
