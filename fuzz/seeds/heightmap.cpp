/*
 * Writes 600 heights with two separators and adds a line of unusual number spellings.
 */
#include <vector>

#include "fuzz/seeds/seeds.hpp"
#include "testing/match_texts.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_heightmap() {
    std::vector<double> v(600);
    // The remainder keeps the values between -2 and 36 x 0.125 - 2 = 2.5.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i % 37) * 0.125 - 2;
    v[5] = 1e300;
    v[6] = -2.5e-7;
    return text_seeds({{"lines", zvk_testing::write_heightmap(v)},
                       {"commas", zvk_testing::write_heightmap(v, ", ")},
                       {"words", "+inf,-Infinity,nan,1e400,.5,3.\n"}});
}

}  // namespace zvk_fuzz
