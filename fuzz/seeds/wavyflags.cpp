/*
 * Seeds one settings text that mixes key case, comment styles and line endings, gives a hex
 * number, sets the size again with nan, and ends on a key without a value.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_wavyflags() {
    std::vector<Seed> out;
    out.push_back(seed_text("two_flags", "WavyFlags.numflags 0x2 // two\r\nwavyflags.size 4 2\n"
                                         "wavyflags.pos 0 1 2 3 # pole\nwavyflags.flagtype 1 BANNER\n"
                                         "wavyflags.texture 1 team2_Scarf\nwavyflags.winddir 90\n"
                                         "wavyflags.windparamsbanner 3 4 0.2 0.1 1 2\nwavyflags.size 1.9 0 nan\n"
                                         "wavyflags.enable yes\nwavyflags.numflags\n"));
    return out;
}

}  // namespace zvk_fuzz
