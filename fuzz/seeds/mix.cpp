/*
 * Makes three fader command texts: ordinary values, a variant with exponents, and values that are
 * hard to read.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/mix_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_mix() {
    std::vector<Seed> out;
    out.push_back(seed_text("faders", zvk_testing::write_mix({{"Music", "0.5"}, {"GUI", "1"}, {"INT", ".75"}})));
    out.push_back(seed_text("crlf", zvk_testing::write_mix({{"Crowd", "1e-3"}, {"SFX", "+4E+2"}}, true)));
    // 1e39 is beyond the largest float; the two added lines vary the command's letter case, and
    // the last has a single argument.
    out.push_back(seed_text("bad_values",
                            zvk_testing::write_mix({{"Music", "nan"}, {"GUI", "inf"}, {"FE", "1e39"}, {"KH", "0.5x"}}) +
                                "audio.mixingdesk.fadersetvalue Music 2\nAudio.Mixingdesk.FaderSetValue Two\n"));
    return out;
}

}  // namespace zvk_fuzz
