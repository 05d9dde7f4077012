/*
 * Keeps the renderer's look in step with the settings file and bakes the light probes when they
 * are due. front_end_look creates the cache on its first remastered call, refreshes it on each
 * such call, and bakes only for a new key or an edit.
 */
#include "zvk_game/fe/look.hpp"

#include <iostream>
#include <vector>

#include "zvk_game/stadium/look.hpp"

namespace zvk_game::fe {

bool refresh_look(LookCache& cache, zvk_render::Renderer& renderer) {
    auto edited = cache.watch.poll();
    if (edited) cache.settings = std::move(*edited);
    // Copied afresh on each call, so the environment's override changes the renderer's copy and
    // does not build up in the cache.
    renderer.look = cache.settings;
    zvk_game::stadium::apply_env(renderer.look, std::cerr);
    return edited.has_value();
}

void front_end_look(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, bool remastered,
                    std::optional<LookCache>& cache, std::optional<std::string>& baked_key,
                    const std::optional<std::span<const zvk_render::GpuModel>>& backdrop,
                    std::span<const zvk_render::GpuModel> second, std::span<const zvk_render::GpuModel> third,
                    const std::optional<zvk_render::Lights>& lights) {
    renderer.remastered = remastered;
    if (!remastered) return;
    if (!cache) cache = LookCache{zvk_game::looks::load(kBackdropStadium), zvk_game::looks::Watch::create(kBackdropStadium)};
    const bool edited = refresh_look(*cache, renderer);
    if (!backdrop) return;
    // An edited look bakes again whatever the key says.
    if (!edited && baked_key == kBackdropStadium) return;

    // Set ahead of the bake, which runs on this renderer.
    if (lights) renderer.lights = *lights;
    std::vector<const zvk_render::GpuModel*> models;
    for (const auto& m : *backdrop) models.push_back(&m);
    for (const auto& m : second) models.push_back(&m);
    // The box is measured before the third list joins, so those models are baked but cannot
    // stretch it.
    if (const auto box = zvk_game::stadium::probe_box(models)) {
        for (const auto& m : third) models.push_back(&m);
        renderer.bake_probes(gpu, models, box->first, box->second, {9, 3, 7});
    }
    baked_key = kBackdropStadium;
}

}  // namespace zvk_game::fe
