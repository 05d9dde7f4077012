// What an animation set needs beside its own file, over a game-data folder
// made from the input: the streamed set its folder's text file names, and
// the skeleton that fits it, for every set in the folder.
#include "fuzz/input.hpp"
#include "zvk_assets/anim.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace anim = zvk_assets::anim;
    const auto& dir = zvk_fuzz::fresh_scratch();
    zvk_fuzz::put_folder(dir / "data", {data, size});
    auto vfs = zvk_assets::vfs::Vfs::open(dir / "data");
    if (!vfs) return 0;
    for (const std::string& name : vfs->with_extension("fas")) {
        (void)anim::set_stream(*vfs, name);
        auto bytes = vfs->read(name);
        if (!bytes) continue;
        auto set = zvk_formats::fas::Fas::parse(bytes->view());
        if (!set) continue;
        (void)anim::needs_stream(*set);
        (void)anim::set_skeleton(*vfs, name, *set);
    }
    return 0;
}
