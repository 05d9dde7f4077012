#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_png();

// The same pictures as the asset decoder's.
std::vector<Seed> seeds_style_png() { return seeds_png(); }

}  // namespace zvk_fuzz
