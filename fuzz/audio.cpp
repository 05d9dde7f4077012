// Old audio containers: file tables, PT headers, SCHl walks, stream runs and
// .hdr wrappers give a value or an error for any bytes.
#include <cstddef>
#include <cstdint>

#include "zvk_formats/audio.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace za = zvk_formats::audio;
    const std::span<const std::uint8_t> bytes{data, size};
    if (auto fat = za::Fat::parse(bytes)) (void)fat->lookup("Folder/Name.ext");
    (void)za::parse_pt(bytes, 8);
    (void)za::walk_stream(bytes, 0, false, 0);
    (void)za::stream_run(bytes, 0, size, 256);
    (void)za::stream_run(bytes, 0, size, 1);
    (void)za::read_hdr(bytes);
    return 0;
}
