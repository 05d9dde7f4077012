// PNG replacements decoded into textures with their mip chains.
#include "fuzz/input.hpp"
#include "zvk_assets/remaster.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = zvk_fuzz::put(zvk_fuzz::fresh_scratch() / "in.png", {data, size});
    (void)zvk_assets::remaster::load_png(path);
    return 0;
}
