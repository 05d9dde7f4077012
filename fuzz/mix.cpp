// The mix script: any bytes give a table of finite gains.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zvk_game/audio/mix.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const auto& [name, gain] : zvk_game::audio::read_mix({data, size}))
        if (!std::isfinite(gain)) std::abort();
    return 0;
}
