// The synthetic front end run for up to 200 frames, both pads' input words
// taken from the input: four bytes a frame, pad 0's sixteen words as bits
// and then pad 1's.
#include <algorithm>

#include "testing/fe_run.hpp"

namespace {

constexpr std::size_t kFrames = 200;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zvk_testing::fe_front::Front front = zvk_testing::fe_front::build();
    auto r = zvk_testing::fe_run::start(front);
    if (!r) __builtin_trap();
    r->vm.step_limit = 20000;
    const std::size_t frames = std::min(kFrames, size / 4);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint8_t* b = data + 4 * f;
        const auto pad1 = static_cast<std::uint16_t>(b[2] | b[3] << 8);
        for (std::size_t k = 0; k < 16; ++k) r->host.pads.input[1][k] = (pad1 >> k & 1) ? 1 : 0;
        (void)r->frame(static_cast<std::uint16_t>(b[0] | b[1] << 8));
        (void)r->printed();
    }
    return 0;
}
