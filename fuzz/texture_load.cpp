// Texture banks loaded as the renderer loads them: the first image with
// its stored levels, each level whole RGBA pixels of its size.
#include "fuzz/input.hpp"
#include "zvk_assets/texture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& dir = zvk_fuzz::fresh_scratch();
    zvk_fuzz::put(dir / "data" / "bank.fsh", {data, size});
    auto vfs = zvk_assets::vfs::Vfs::open(dir / "data");
    if (!vfs) return 0;
    auto loaded = zvk_assets::texture::load(*vfs, "bank.fsh");
    if (!loaded) return 0;
    std::uint64_t width = loaded->width, height = loaded->height;
    for (const auto& level : loaded->levels) {
        if (level.size() != width * height * 4) __builtin_trap();
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return 0;
}
