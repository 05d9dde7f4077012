/*
 * Runs the backdrop's match script in a console of its own, takes the goal scale and height from
 * it and turns the simulation's hoop positions into matrices. Only the translation is filled from
 * the hoops.
 */
#include "zvk_game/fe/hoop_places.hpp"

#include <cmath>

#include "zvk_sim/console.hpp"
#include "zvk_sim/shooting.hpp"
#include "zvk_vrell/place.hpp"

namespace zvk_game::fe {

std::array<std::array<float, 16>, 6> hoop_places(const zvk_assets::vfs::Vfs& vfs) {
    zvk_sim::console::Console console;
    // The result is dropped on purpose: a script with a bad line still gives the values of its
    // other lines, and number() covers the rest.
    if (auto script = vfs.read(kBackdropMatchScript)) (void)console.run_script(*script);
    // A value that is not finite would place the hoops nowhere.
    const auto number = [&console](const char* name, double fallback) {
        const auto found = console.last_number(name, 0);
        return found && std::isfinite(*found) ? *found : fallback;
    };
    const auto hoops = zvk_sim::shooting::hoops(number("Pitch.ScaleGoals", 1.0), number("Pitch.GoalHeight", 0.0));
    std::array<std::array<float, 16>, 6> out{};
    for (std::size_t i = 0; i < hoops.size(); ++i)
        out[i] = zvk_vrell::place::translation({static_cast<float>(hoops[i].pos[0]), static_cast<float>(hoops[i].pos[1]),
                                                static_cast<float>(hoops[i].pos[2])});
    return out;
}

}  // namespace zvk_game::fe
