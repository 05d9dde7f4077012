// A pack folder made from the input, with a manifest of its own where the
// input has none: opened and checked, its shader and texture lists read.
#include "fuzz/input.hpp"
#include "zvk_packs/checks.hpp"
#include "zvk_packs/pack.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = zvk_fuzz::fresh_scratch() / "pack";
    zvk_fuzz::put_pack(folder, {data, size});
    auto pack = zvk_packs::Pack::open(folder);
    if (!pack) return 0;
    for (const auto& finding : zvk_packs::check(*pack))
        if (finding.text.empty()) __builtin_trap();
    return 0;
}
