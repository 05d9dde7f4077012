// Model loading: the input cut into a .fpm and the .skl beside it, loaded
// as the game loads a model (skeleton choice, skinning, morphs).
#include "fuzz/input.hpp"
#include "zvk_assets/model.hpp"
#include "zvk_assets/texture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [fpm, skl] = zvk_fuzz::split({data, size});
    const auto& dir = zvk_fuzz::fresh_scratch();
    zvk_fuzz::put(dir / "chars" / "hero.fpm", fpm);
    zvk_fuzz::put(dir / "chars" / "hero.skl", skl);
    auto vfs = zvk_assets::vfs::Vfs::open(dir);
    if (!vfs) return 0;
    static const zvk_assets::texture::TextureIndex no_textures;
    auto model = zvk_assets::model::load(*vfs, no_textures, "chars/hero.fpm");
    if (model) {
        (void)model->bounds();
        (void)model->morph_channels();
    }
    return 0;
}
