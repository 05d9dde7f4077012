#pragma once
// BC7 block encoding with the "alpha fast" settings: modes 1, 3 and 7 with
// the best few partitions by a quick estimate, modes 4 and 5 without channel
// rotation, and mode 6; each with a few least-squares endpoint refinements.
// Mode 7 and its partitions are given up early where quick fits leave them
// no hope of beating the best block so far. Modes 0 and 2 are never used.
// The result is a pure function of the pixels.

#include "zvk_assets/bc7_format.hpp"

namespace zvk_assets::bc7 {

// The block of least squared error over the modes tried.
Block encode_block(const Pixels& pixels);

// The best block of one mode (1, 3, 4, 5, 6 or 7) under the same settings.
Block encode_block_in_mode(const Pixels& pixels, int mode);

}  // namespace zvk_assets::bc7
