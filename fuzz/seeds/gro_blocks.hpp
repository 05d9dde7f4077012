/*
 * Builds the text through the test writer, so that the .gro seed and the effect group seed start
 * from the same blocks.
 */
#pragma once
// Render-stage blocks for the .gro and text definition seeds.
#include <string>

#include "testing/gro_writer.hpp"

namespace zvk_fuzz {

inline std::string gro_text() {
    // Water stacks four tcmod lines in its first stage.
    return zvk_testing::write_gro({
        {"wood", {{"map wood", "blendfunc add", "alphafunc GT0"}}},
        {"water", {{"animmap 5 w1 w2 w3", "tcmod scroll 0.5 0", "tcmod turb sin 0 0.1 0 1",
                    "tcmod stretch sin 1 0.2 0 0.5", "tcmod rotate 30"},
                   {"map $zfill", "depthwrite"}}},
        {"sky", {{"clampmap sky", "tcmod scale 2 2"}, {"map clouds", "blendfunc filter"}}},
    });
}

}  // namespace zvk_fuzz
