// The arena's light probes: baked once the stadium is loaded, over the pitch.

#include <chrono>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/arena/arena.hpp"

namespace zvk_game::arena {

void Arena::bake_probes(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                        const zvk_sim::world::Match& match) const {
    if (!renderer.remastered) return;
    if (lights) {
        renderer.lights.sun = {lights->sun.colour, lights->sun.dir};
        renderer.lights.fill = {lights->fill.colour, lights->fill.dir};
        renderer.lights.kick = {lights->kick.colour, lights->kick.dir};
        renderer.lights.ambient = lights->ambient;
    }
    const std::optional<zvk_game::stadium::Box> box = probe_bounds(match.hoops);
    if (!box) return;

    std::vector<const zvk_render::GpuModel*> models;
    for (const auto* list : {&sky, &stadium, &extras, &hoops}) {
        for (const auto& model : *list) models.push_back(&model);
    }
    for (const auto& [number, model] : flags.models) models.push_back(&model);

    const auto start = std::chrono::steady_clock::now();
    constexpr std::array<std::uint32_t, 3> counts{9, 3, 7};
    renderer.bake_probes(gpu, models, box->first, box->second, counts);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const auto& [lo, hi] = *box;
    std::fputs(fmt::format("light probes: {} over {}..{} in {}s\n", 9 * 3 * 7, zvk_core::debug_list(lo),
                           zvk_core::debug_list(hi), zvk_core::fixed(took.count(), 2))
                   .c_str(),
               stderr);
}

}  // namespace zvk_game::arena
