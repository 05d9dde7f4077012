// Speech event files give their events or an error for any bytes.
#include <cstddef>
#include <cstdint>

#include "zvk_formats/speech.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zvk_formats::speech::parse_evt({data, size});
    return 0;
}
