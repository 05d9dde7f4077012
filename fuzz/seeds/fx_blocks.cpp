/*
 * Builds one seed from two texts, a render-stage group and a set of effect blocks, joined so that
 * a single input carries both.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/effect_writer.hpp"
#include "testing/gro_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_fx_blocks() {
    const std::string gro = zvk_testing::write_gro({{"Glow", {{"map glow", "alphamode copyrgb"}}}});
    // The material names the texture Glow, the group in the other text. References differ in case
    // from the declarations, SPARK for spark and B for b, so that name lookup meets both
    // spellings.
    const std::string pot = zvk_testing::fx::write_blocks({
        {"MATERIAL", "spark", {{"texture", "Glow"}, {"blend_mode", "srcalpha_add"}, {"z_write_enable", "1"}}},
        {"GEOM", "g", {{"shape", "sphere"}, {"tess", "9"}, {"material", "SPARK"}, {"colour_start", "0.5, 1"},
                       {"width_start", "2"}, {"locator_parent", "ACTOR.TEAM0.KEEP"}}},
        {"TRAIL", "t", {{"pos", "1 2"}, {"trigger_node", "\"goal\""}, {"locator_parent", "hoop"}}},
        {"BEHAVIOUR", "b", {{"pos_base", "1 2 3"}, {"life_base", "2"}, {"do_radial", "1"}}},
        {"DESCRIPTOR", "d", {{"behaviour", "B"}, {"rgba", "128 64"}, {"trigger_parent", "ACTOR!SEEK"}}},
    });
    std::vector<Seed> out;
    out.push_back(seed("blocks", join(bytes_of(gro), bytes_of(pot))));
    return out;
}

}  // namespace zvk_fuzz
