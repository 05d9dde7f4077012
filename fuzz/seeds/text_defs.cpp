/*
 * Seeds a block file, an effects file and a command file. The last mixes line endings, quotes a
 * number and holds 0xE9 bytes that are not valid UTF-8.
 */
#include "fuzz/seeds/gro_blocks.hpp"
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_text_defs() {
    std::vector<Seed> out;
    out.push_back(seed_text("gro", gro_text()));
    out.push_back(seed_text("fx", "# effects\nspark {\n  colour = 1 0.5 0\n  size = 2\n  name = \"hot spark\"\n}\n"
                                  "smoke { rate = 3 // per second\n}\n"));
    out.push_back(seed_text("cli", "Handling.MaxSpeed 25\r\nLights.Sun.Dir 1 \"2\" 3\n\xe9t\xe9 1\n"));
    return out;
}

}  // namespace zvk_fuzz
