// Tamplex streams: any bytes decode to a value or an error.
#include <cstddef>
#include <cstdint>

#include "zvk_formats/tamplex.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zvk_formats::tamplex::decompress({data, size});
    return 0;
}
