// What a pack folder made from the input supplies: its slots (sorted, one
// each), and its model replacements, each found again by its game name.
#include <algorithm>

#include "fuzz/input.hpp"
#include "zvk_packs/pack.hpp"
#include "zvk_packs/slots.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = zvk_fuzz::fresh_scratch() / "pack";
    zvk_fuzz::put_pack(folder, {data, size});
    auto pack = zvk_packs::Pack::open(folder);
    if (!pack) return 0;
    const auto slots = zvk_packs::slots(*pack);
    if (std::adjacent_find(slots.begin(), slots.end(), std::greater_equal<>()) != slots.end()) __builtin_trap();
    for (const std::string& model : pack->model_paths())
        if (!pack->model(model)) __builtin_trap();
    (void)zvk_packs::cli_files(folder / "tuning");
    return 0;
}
