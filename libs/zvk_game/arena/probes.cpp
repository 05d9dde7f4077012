// The arena's light probes: baked once the stadium is loaded, over the pitch.

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/arena/arena.hpp"
#include "zvk_game/program/option_values.hpp"

namespace zvk_game::arena {

namespace {

using Counts = std::array<std::uint32_t, 3>;

// "NxMxK", each 1 to 64.
std::optional<Counts> read_grid(std::string_view text) {
    Counts counts{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::size_t x = text.find('x');
        if ((x == std::string_view::npos) != (axis == 2)) return std::nullopt;
        const auto n = read_u32(text.substr(0, x));
        if (!n || *n == 0 || *n > 64) return std::nullopt;
        counts[axis] = *n;
        text.remove_prefix(x == std::string_view::npos ? text.size() : x + 1);
    }
    return counts;
}

// ZVK_PROBE_GRID stands in for the 9 x 3 x 7 grid where a quick load
// matters more than the light (the window tests); a value it does not
// take is told and leaves the grid as it is.
Counts probe_counts() {
    constexpr Counts standard{9, 3, 7};
    const char* value = std::getenv("ZVK_PROBE_GRID");
    if (value == nullptr) return standard;
    if (const auto counts = read_grid(value)) return *counts;
    std::fputs(fmt::format("ZVK_PROBE_GRID: {}: the grid is NxMxK, each 1 to 64\n", value).c_str(), stderr);
    return standard;
}

}  // namespace

void Arena::bake_probes(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                        const zvk_sim::world::Match& match) const {
    if (!renderer.remastered) return;
    if (lights) renderer.lights = zvk_game::stadium::light_set(*lights);
    const std::optional<zvk_game::stadium::Box> box = probe_bounds(match.hoops);
    if (!box) return;

    std::vector<const zvk_render::GpuModel*> models;
    for (const auto* list : {&sky, &stadium, &extras, &hoops}) {
        for (const auto& model : *list) models.push_back(&model);
    }
    for (const auto& [number, model] : flags.models) models.push_back(&model);

    const auto start = std::chrono::steady_clock::now();
    const Counts counts = probe_counts();
    renderer.bake_probes(gpu, models, box->first, box->second, counts);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const auto& [lo, hi] = *box;
    std::fputs(fmt::format("light probes: {} over {}..{} in {}s\n", counts[0] * counts[1] * counts[2],
                           zvk_core::debug_list(lo), zvk_core::debug_list(hi), zvk_core::fixed(took.count(), 2))
                   .c_str(),
               stderr);
}

}  // namespace zvk_game::arena
