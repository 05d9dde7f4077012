/*
 * Runs a stadium's light script in a console of its own, then reads the colours and directions
 * back from that console by entry name. A second step repacks the result as the renderer's light
 * set.
 */
#include "zvk_game/stadium/lights.hpp"

#include <fmt/format.h>

#include <cmath>
#include "zvk_sim/console.hpp"

namespace zvk_game::stadium {
namespace {

// The first three arguments; missing or text ones count as 0.
std::array<float, 3> three(const zvk_sim::console::Console& console, const std::string& name) {
    std::array<float, 3> out{};
    const auto args = console.args(name, false);
    for (std::size_t i = 0; i < out.size() && i < args.size(); ++i)
        if (!args[i].is_text) {
            // Narrowed before the test, because a finite double can overflow a float: 1e300
            // becomes infinity here and leaves the 0 in place.
            const float v = static_cast<float>(args[i].num);
            if (std::isfinite(v)) out[i] = v;
        }
    return out;
}

}  // namespace

std::optional<Lights> lights(const zvk_assets::vfs::Vfs& vfs, std::string_view gfx) {
    auto text = vfs.read(fmt::format("{}/lights.cli", gfx));
    if (!text) return std::nullopt;
    zvk_sim::console::Console console;
    (void)console.run_script(*text);
    Lights out;
    out.ambient = three(console, "Lights.Ambient.Colour");
    // Parallel to the names below: entry i of one belongs to entry i of the other, so reorder both
    // together.
    Light* slots[] = {&out.sun, &out.fill, &out.kick};
    const char* names[] = {"Sun", "Fill", "Kick"};
    for (std::size_t i = 0; i < 3; ++i) {
        slots[i]->colour = three(console, fmt::format("Lights.{}.Colour", names[i]));
        slots[i]->dir = three(console, fmt::format("Lights.{}.Dir", names[i]));
    }
    return out;
}

zvk_render::Lights light_set(const Lights& lights) {
    const auto light = [](const Light& l) { return zvk_render::Light{l.colour, l.dir}; };
    return {light(lights.sun), light(lights.fill), light(lights.kick), lights.ambient};
}

}  // namespace zvk_game::stadium
