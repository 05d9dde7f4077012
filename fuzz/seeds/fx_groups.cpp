/*
 * Makes two render-stage texts, one from the blocks shared with the .gro seed and one with wave,
 * constant colour and stretch directives.
 */
#include "fuzz/seeds/gro_blocks.hpp"
#include "fuzz/seeds/seeds.hpp"
#include "testing/gro_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_fx_groups() {
    std::vector<Seed> out;
    out.push_back(seed_text("stages", gro_text()));
    // The token 1e5x starts as a number and ends in a letter, so it can be read as 1e5 or refused.
    out.push_back(seed_text("effects", zvk_testing::write_gro({
                                           {"lobbet_normal",
                                            {{"map ball", "alphamode srcalpha_add", "alphagen wave sin 0.5 0.5 0 2"},
                                             {"clampmap glow", "rgbgen const ( 0.5 0.25 0 )", "depthwrite"}}},
                                           {"H_RING_00", {{"map ring", "tcmod stretch square 1 0.5 0 1e5x"}}},
                                       })));
    return out;
}

}  // namespace zvk_fuzz
