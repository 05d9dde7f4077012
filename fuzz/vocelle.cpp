// Vocelle channels, plain and framed: any bits give samples or an error. The
// first byte picks the variant and how many frames to ask for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvk_formats/vocelle.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    namespace zo = zvk_formats::ovra_audio;
    zo::Vrl state;
    state.framed = (data[0] & 0x80) != 0;
    const std::uint64_t count = 1 + static_cast<std::uint64_t>(data[0] & 0x7F) * 100;
    std::vector<std::int16_t> out;
    (void)zo::vocelle_channel(state, {data + 1, size - 1}, 0, size - 1, count, out);
    return 0;
}
