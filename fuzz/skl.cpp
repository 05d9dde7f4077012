// .skl skeletons: bones, world matrices and morph bases.
#include "fuzz/input.hpp"
#include "zvk_formats/skl.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto skeleton = zvk_formats::skl::Skeleton::parse({data, size});
    if (skeleton) (void)skeleton->morph_bases();
    return 0;
}
