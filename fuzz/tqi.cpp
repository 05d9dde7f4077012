// Old movies: any bytes parse to a movie or an error, and every picture of a
// movie decodes to a frame or an error; the bytes are also tried as one
// picture on their own.
#include <cstddef>
#include <cstdint>

#include "zvk_formats/tqi.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace tqi = zvk_formats::tqi;
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto movie = tqi::Movie::parse(bytes)) {
        for (std::size_t i = 0; i <= movie->pictures.size() && i < 4; ++i) {
            if (const auto frame = movie->frame_and_bits(i)) (void)frame->first.to_rgba();
        }
    }
    if (const auto frame = tqi::decode(bytes)) (void)frame->first.to_rgba();
    return 0;
}
