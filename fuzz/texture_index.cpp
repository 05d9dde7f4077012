// The texture index over a game-data folder made from the input (banks,
// render-stage files): built, then every name it holds looked up from
// every file that defines one.
#include "fuzz/input.hpp"
#include "zvk_assets/texture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace texture = zvk_assets::texture;
    const auto& dir = zvk_fuzz::fresh_scratch();
    zvk_fuzz::put_folder(dir / "data", {data, size});
    auto vfs = zvk_assets::vfs::Vfs::open(dir / "data");
    if (!vfs) return 0;
    const auto index = texture::TextureIndex::build(*vfs);
    for (const auto& [name, materials] : index.materials) {
        for (const texture::Material& m : materials) {
            (void)index.find(name, m.gro);
            (void)index.stage(name, m.gro);
            (void)index.render(name, m.gro);
            (void)index.find(m.texture, m.gro);
        }
        (void)index.render(name, "");
    }
    for (const auto& [stem, banks] : index.banks)
        for (const std::string& bank : banks) (void)index.find(stem, bank);
    return 0;
}
