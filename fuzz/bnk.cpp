// BNKl banks decode to their slots or an error.
#include <cstddef>
#include <cstdint>

#include "zvk_formats/schl.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zvk_formats::ovra_audio::decode_bnk({data, size});
    return 0;
}
