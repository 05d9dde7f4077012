// The store's settings file.
#include "fuzz/input.hpp"
#include "zvk_store/settings.hpp"

// The result is dropped, so an input fails only by a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zvk_store::parse_settings(zvk_fuzz::text_of({data, size}));
    return 0;
}
