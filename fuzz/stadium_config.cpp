// A pack's stadium configuration ("stadium.ron").
#include "fuzz/input.hpp"
#include "zvk_packs/stadium_config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& dir = zvk_fuzz::fresh_scratch();
    // The reader looks in a folder, so the file must be there before the call. The text written
    // back is not compared.
    zvk_fuzz::put(dir / "stadium.ron", {data, size});
    auto config = zvk_packs::StadiumConfig::read(dir);
    if (config) (void)config->to_text();
    return 0;
}
