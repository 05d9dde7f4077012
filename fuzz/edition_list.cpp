// Edition lists: the shipped one's format, read from any text.
#include "fuzz/input.hpp"
#include "zvk_launcher/setup/edition.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto edition = zvk_launcher::setup::Edition::parse(zvk_fuzz::text_of({data, size}));
    if (edition) (void)edition->languages();
    return 0;
}
