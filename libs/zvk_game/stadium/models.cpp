/*
 * Loads stadium models and hoops, uploads them and gives them their material treatment. For each
 * one the data goes from the file system into a model in memory, then through the renderer to an
 * uploaded model, whose lighting and animations are set before it is moved into the result. A load
 * or upload that fails is logged and skipped, so one bad file does not stop the rest. After that,
 * animate moves the renderer's clock and the uploaded models to a given time.
 */
#include "zvk_game/stadium/models.hpp"

#include <cmath>

#include "zvk_game/models/models.hpp"
#include "zvk_game/stadium/look.hpp"

namespace zvk_game::stadium {
namespace {

// The leading slash is part of the match, so "gfx/SKY.fpm" counts, but "gfx/nightsky.fpm" and a
// bare "sky.fpm" do not. The path is lowered for ASCII letters only, and the tail must stay in
// lower case for the comparison to work.
bool ends_with_sky(std::string_view path) {
    constexpr std::string_view tail = "/sky.fpm";
    if (path.size() < tail.size()) return false;
    const std::string_view end = path.substr(path.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = end[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

}  // namespace

std::vector<zvk_render::GpuModel> models(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                         const zvk_assets::vfs::Vfs& vfs,
                                         const zvk_assets::texture::TextureIndex& textures,
                                         std::span<const std::string> paths, std::ostream& log) {
    // Failed paths leave no gap, so an index into the result need not be the index of the path.
    std::vector<zvk_render::GpuModel> out;
    for (const std::string& path : paths) {
        auto model = zvk_assets::model::load(vfs, textures, path);
        if (!model) {
            log << path << ": " << model.error().text() << '\n';
            continue;
        }
        auto uploaded = renderer.upload_model(gpu, vfs, *model);
        if (!uploaded) {
            log << path << ": " << uploaded.error() << '\n';
            continue;
        }
        renderer.set_lit(gpu, *uploaded, false);
        if (ends_with_sky(path)) renderer.set_sky(gpu, *uploaded);
        renderer.keep_original(gpu, *uploaded, [](std::string_view name) { return is_reflection(name); });
        // Needs both the loaded model, for its material names, and the uploaded one, so it runs
        // before the upload is moved away.
        animate_materials(gpu, renderer, vfs, textures, *model, *uploaded);
        out.push_back(std::move(*uploaded));
    }
    return out;
}

std::vector<zvk_render::GpuModel> hoops(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                        const zvk_assets::vfs::Vfs& vfs,
                                        const zvk_assets::texture::TextureIndex& textures, std::string_view path,
                                        std::span<const std::array<float, 16>> placements, std::ostream& log) {
    std::vector<zvk_render::GpuModel> out;
    // The load is shared by the placements, so a failure here is logged once and gives an empty
    // list, however many hoops were asked for.
    auto model = zvk_game::models::load(vfs, textures, path);
    if (!model) {
        log << path << ": " << model.error() << '\n';
        return out;
    }
    for (const auto& placement : placements) {
        auto uploaded = renderer.upload_model(gpu, vfs, *model);
        if (!uploaded) {
            log << path << ": " << uploaded.error() << '\n';
            continue;
        }
        // The placement is kept in the model as well as sent to the renderer. Code that later
        // starts from the model's own transform would otherwise work from a stale one.
        uploaded->transform = placement;
        renderer.set_transform(gpu, *uploaded, placement);
        renderer.set_lit(gpu, *uploaded, false);
        animate_materials(gpu, renderer, vfs, textures, *model, *uploaded);
        out.push_back(std::move(*uploaded));
    }
    return out;
}

void animate_materials(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                       const zvk_assets::texture::TextureIndex& textures, const zvk_assets::model::Model& model,
                       zvk_render::GpuModel& uploaded) {
    // The index is used for both models, so the materials of the uploaded model must be in the
    // same order as those of the loaded one. Materials without a stage are passed over and stay
    // still.
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        auto stage = textures.stage(model.materials[i].name, model.name);
        if (!stage) continue;
        renderer.set_animation(gpu, vfs, uploaded, i, stage->stage, stage->banks);
    }
}

void animate(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
             std::span<const std::span<zvk_render::GpuModel>> lists, double seconds) {
    float t = static_cast<float>(seconds);
    // A time that is NaN or infinite is replaced by 0, so it does not reach the clock or the
    // material animations.
    if (!std::isfinite(t)) t = 0;
    renderer.set_time(t);
    for (const auto& list : lists)
        for (zvk_render::GpuModel& model : list) renderer.animate(gpu, model, t);
}

}  // namespace zvk_game::stadium
