// The flyers' animation-control script, then a flyer driven by what it set:
// whatever the script says, no slot weight or smoothed value may turn NaN
// or infinite.
#include <cmath>
#include <cstdint>

#include "zvk_game/flyer/flyer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fl = zvk_game::flyer;
    fl::Tunings t;
    t.apply({data, size});
    fl::Flyer f({}, {}, static_cast<std::uint8_t>(size % 3), t);
    fl::Triggers triggers;
    for (int i = 0; i < 8; ++i) {
        const double a = 0.7 * i;
        const fl::Vec3d heading{std::cos(a), 0, std::sin(a)};
        const double speed = (i * 7) % 31;
        f.tick({heading[0] * speed, 0, heading[2] * speed}, {heading[2], 0, -heading[0]}, heading, i % 4 == 1,
               i == 5, t);
        f.update(t, triggers, 1.0f / 24);
    }
    for (const auto& slot : f.control.slots) {
        if (!std::isfinite(slot.weight)) __builtin_trap();
    }
    if (!(f.blend >= 0 && f.blend <= 1) || !(std::fabs(f.bank) <= 1)) __builtin_trap();
    return 0;
}
