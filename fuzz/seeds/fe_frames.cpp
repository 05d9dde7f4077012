/*
 * Turns lists of 16-bit pad words into input frames for three seeds: the tests' tour, the tour
 * twice with more presses after it, and fifty frames with nothing pressed.
 */
#include <vector>

#include "fuzz/seeds/seeds.hpp"
#include "testing/fe_run.hpp"

namespace zvk_fuzz {

namespace {

std::vector<std::uint8_t> frames(std::span<const std::uint16_t> pad0) {
    std::vector<std::uint8_t> out;
    // Each frame is four bytes, the word low byte first and then two zeros: 0x1234 becomes 34 12
    // 00 00.
    for (std::uint16_t w : pad0) out.insert(out.end(), {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), 0, 0});
    return out;
}

}  // namespace

std::vector<Seed> seeds_fe_frames() {
    namespace run = zvk_testing::fe_run;
    std::vector<Seed> out;
    out.push_back(seed("tour", frames(run::kTour)));
    // The tour twice, then back pressed at once on each screen.
    std::vector<std::uint16_t> twice(run::kTour.begin(), run::kTour.end());
    twice.insert(twice.end(), run::kTour.begin(), run::kTour.end());
    // A frame of 0 after each press lets the button go before the next one.
    for (int k = 0; k < 6; ++k) twice.insert(twice.end(), {run::kBack, 0, run::kAccept, 0});
    out.push_back(seed("tour_twice", frames(twice)));
    out.push_back(seed("idle", frames(std::vector<std::uint16_t>(50, 0))));
    return out;
}

}  // namespace zvk_fuzz
