// The game-data file system over a folder holding the input as an archive:
// open it and read every name it lists, whole and in part.
#include "fuzz/input.hpp"
#include "zvk_assets/vfs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& dir = zvk_fuzz::fresh_scratch();
    zvk_fuzz::put(dir / "data.ccd", {data, size});
    auto vfs = zvk_assets::vfs::Vfs::open(dir);
    if (!vfs) return 0;
    for (const auto& [key, entry] : vfs->index()) {
        auto whole = vfs->read(entry.name);
        if (whole && whole->size() > 1) (void)vfs->read_range(entry.name, 1, whole->size() - 1);
    }
    (void)vfs->list_dir("");
    return 0;
}
