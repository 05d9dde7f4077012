#pragma once
// Writer of synthetic .sfa streamed sets for the tests: every channel holds
// one (x, y, z) sample per frame, frames laid out one after another.

#include <array>
#include <cstdint>
#include <vector>

namespace zvk_testing::sfa {

struct Sfa {
    std::uint16_t frames = 0;
    // Channel k (1-based) is entry k - 1; each holds `frames` samples.
    std::vector<std::vector<std::array<float, 3>>> channels;
};

std::vector<std::uint8_t> write(const Sfa& sfa);

}  // namespace zvk_testing::sfa
