// Embedded pictures: any bytes decode to RGBA or to none.
#include <cstddef>
#include <cstdint>

#include "zvk_assets/glb.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zvk_assets::glb::decode_image({data, size});
    return 0;
}
