// Sound maps parse to their banks and events or an error.
#include <cstddef>
#include <cstdint>

#include "zvk_formats/sound_map.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zvk_formats::sound_map::SoundMap::parse({data, size});
    return 0;
}
