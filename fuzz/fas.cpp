// Animation sets: the input cut into a .fas and its streamed .sfa, every
// anim decoded into a clip, with and without the stream.
#include "fuzz/input.hpp"
#include "zvk_anim/clip.hpp"
#include "zvk_formats/fas.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fas = zvk_formats::fas;
    const auto [set_bytes, stream_bytes] = zvk_fuzz::split({data, size});
    auto stream = fas::Sfa::parse(stream_bytes);
    if (stream) {
        for (std::uint16_t k = 1; k <= 4; ++k) (void)stream->frames_of(k);
    }
    auto set = fas::Fas::parse(set_bytes);
    if (!set) return 0;
    (void)fas::widest_mask(*set);
    (void)zvk_anim::Clip::decode_all(*set, nullptr);
    if (stream) (void)zvk_anim::Clip::decode_all(*set, &*stream);
    return 0;
}
