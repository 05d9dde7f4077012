// Formation-motion database texts.
#include "fuzz/input.hpp"
#include "zvk_formats/formotion.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto db = zvk_formats::formotion::parse({data, size});
    if (!db) return 0;
    // The states asked for run from 0 to 63 whatever the text held, not to a count from db.
    for (std::size_t state = 0; state < 64; ++state) (void)db->list(state);
    return 0;
}
