/*
 * Seeds wipe files whose header and masks agree or disagree, by patching header bytes after
 * writing.
 */
#include <vector>

#include "fuzz/seeds/seeds.hpp"
#include "testing/wipe_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_wipe() {
    namespace w = zvk_testing::wipe;
    std::vector<w::Mask> ramp;
    // The masks are filled with 0, 60, 120 and 180, and every 33rd cell gets 255, 195, 135 and 75.
    for (int k = 0; k < 4; ++k) {
        w::Mask m = w::solid(static_cast<std::uint8_t>(60 * k));
        for (std::size_t c = 0; c < m.size(); c += 33) m[c] = static_cast<std::uint8_t>(255 - 60 * k);
        ramp.push_back(m);
    }
    auto forward = w::wipe_file(ramp);
    forward[0] = 12;  // frames
    auto reverse = forward;
    reverse[1] = 1;
    // The count given is 9 though ramp holds 4 masks.
    auto short_masks = w::wipe_file(9, ramp);
    short_masks[0] = 30;
    std::vector<Seed> out;
    out.push_back(seed("forward", forward));
    out.push_back(seed("reverse", reverse));
    out.push_back(seed("fewer_masks_than_counted", short_masks));
    out.push_back(seed("no_masks", std::vector<std::uint8_t>{5, 0, 8, 0}));
    out.push_back(seed("zero_frames", w::wipe_file(std::vector<w::Mask>{w::solid(1), w::solid(2)})));
    return out;
}

}  // namespace zvk_fuzz
