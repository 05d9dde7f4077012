/*
 * Builds two sound bank seeds from sine waves: one with an empty slot between a mono and a stereo
 * sound, and one with the stereo sound alone, written with 5 as an extra argument.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/ovra_xa_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_bnk() {
    namespace wo = zvk_testing::ovra;
    const wo::BankSound mono{{wo::sine(500, 22050, 60)}, 22050, wo::Xa::Type1, {}, {}, false};
    const wo::BankSound stereo{{wo::sine(300, 11025, 40), wo::sine(350, 11025, 40)}, 11025, wo::Xa::Type2, {}, {}, false};
    std::vector<Seed> out;
    out.push_back(seed("slots", wo::write_bnk({mono, std::nullopt, stereo})));
    out.push_back(seed("v5", wo::write_bnk({stereo}, 5)));
    return out;
}

}  // namespace zvk_fuzz
