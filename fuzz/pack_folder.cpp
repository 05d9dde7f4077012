// Pack folders: a folder made from the input opened as a pack, checked,
// its slots listed, walked and built into an archive.
#include "fuzz/input.hpp"
#include "zvk_packs/archive.hpp"
#include "zvk_packs/checks.hpp"
#include "zvk_packs/pack.hpp"
#include "zvk_packs/slots.hpp"
#include "zvk_packs/walk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& dir = zvk_fuzz::fresh_scratch();
    const auto folder = dir / "pack";
    zvk_fuzz::put_folder(folder, {data, size});
    std::size_t entries = 0;
    zvk_packs::detail::walk(
        folder, [&](const zvk_packs::detail::WalkEntry&) { return ++entries < 10000; },
        [](const std::filesystem::path&, std::error_code) { return true; });
    if (auto pack = zvk_packs::Pack::open(folder)) {
        (void)zvk_packs::check(*pack);
        (void)zvk_packs::slots(*pack);
    }
    (void)zvk_packs::archive::build(folder, dir / "out.zvkpack");
    return 0;
}
