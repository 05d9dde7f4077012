// Texture replacement lists ("textures.txt"): the input is read as a list
// and, cut in two, as a list that includes a second one beside it.
#include "fuzz/input.hpp"
#include "zvk_assets/remaster.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace remaster = zvk_assets::remaster;
    const auto& dir = zvk_fuzz::fresh_scratch();
    (void)remaster::Remastered::read(zvk_fuzz::put(dir / "whole.txt", {data, size}));
    const auto [top, other] = zvk_fuzz::split({data, size});
    zvk_fuzz::put(dir / "other.txt", other);
    auto list = remaster::Remastered::read(zvk_fuzz::put(dir / "textures.txt", top));
    if (list) (void)list->png("a.fsh");
    return 0;
}
