// Spline files: any bytes read to splines or an error, within the expansion
// limit.
#include <cstddef>
#include <cstdint>

#include "zvk_formats/qsp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zvk_formats::qsp::Qsp::parse({data, size});
    return 0;
}
