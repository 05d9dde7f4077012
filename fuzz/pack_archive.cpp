// Pack archives: open the input as one, read its manifest, install it into
// an empty packs folder.
#include "fuzz/input.hpp"
#include "zvk_packs/archive.hpp"
#include "zvk_packs/pack.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace archive = zvk_packs::archive;
    const auto& dir = zvk_fuzz::fresh_scratch();
    const auto path = zvk_fuzz::put(dir / "in.zip", {data, size});
    if (auto zip = archive::Zip::open(path)) (void)archive::read(*zip, path);
    (void)archive::manifest(path);
    std::filesystem::create_directories(dir / "packs");
    (void)archive::install(path, dir / "packs");
    return 0;
}
