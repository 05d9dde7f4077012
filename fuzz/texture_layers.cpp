// Texture lists laid over each other as packs and development folders lay
// them: the input cut into a folder of lists (with their includes and
// PNGs) and a game-data folder; every ".txt" of the first is a layer, and
// the result's problems are found against the second.
#include "fuzz/input.hpp"
#include "zvk_assets/remaster.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace remaster = zvk_assets::remaster;
    const auto& dir = zvk_fuzz::fresh_scratch();
    const auto [lists, game] = zvk_fuzz::split({data, size});
    zvk_fuzz::put_folder(dir / "lists", lists);
    zvk_fuzz::put_folder(dir / "data", game);
    const auto layers = zvk_fuzz::files_ending(dir / "lists", ".txt", 8);
    auto read = remaster::Remastered::read_layers(layers);
    if (!read) return 0;
    for (const auto& [name, png] : read->textures())
        if (read->png(name) != png) __builtin_trap();
    if (auto vfs = zvk_assets::vfs::Vfs::open(dir / "data")) (void)read->problems(*vfs);
    return 0;
}
