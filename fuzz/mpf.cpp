// Wayloom music descriptions parse to their nodes, events and tracks or an error.
#include <cstddef>
#include <cstdint>

#include "zvk_formats/mpf.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zvk_formats::mpf::MusicFile::parse({data, size});
    return 0;
}
