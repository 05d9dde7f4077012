// Height maps: any bytes read to 600 numbers or one error.
#include <cstddef>
#include <cstdint>

#include "zvk_formats/heightmap.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zvk_formats::heightmap::parse({data, size});
    return 0;
}
