// .fsh texture banks: the directory and every level of every image.
#include "fuzz/input.hpp"
#include "zvk_formats/fsh.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bank = zvk_formats::fsh::Fsh::parse({data, size});
    if (!bank) return 0;
    for (std::size_t i = 0; i < bank->images.size(); ++i)
        for (std::size_t level = 0; level <= bank->images[i].level_sizes.size(); ++level)
            (void)bank->decode_rgba(i, level);
    return 0;
}
