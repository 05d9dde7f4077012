// The old game's save as the launcher reads it: any bytes read as slots
// or an error, never past the end.
#include "zvk_launcher/saves/save.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto save = zvk_launcher::saves::Save::parse({data, size});
    if (save && (save->slots.empty() || save->slots.size() > 16 || save->length != size)) __builtin_trap();
    return 0;
}
