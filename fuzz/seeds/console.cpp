/*
 * Gives one console text that mixes two comment styles, three kinds of line end, quoted and bare
 * values and a byte that is not valid UTF-8.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_console() {
    std::vector<Seed> out;
    out.push_back(seed_text("tuning", "# tuning\r\nHandling.MaxSpeed 25 // faster\nLights.Enable maybe\n\n"
                                      "   Pitch.Collision.Clear\rNo.Such 1\nLights.Sun.Dir 1 \"2\" 3\n"
                                      "Kernel.Teams 3\nKernel.Stadium caf\xe9\n"));
    return out;
}

}  // namespace zvk_fuzz
