// The executable check over any bytes: the section-table scan, then the
// two table readers, against the shipped editions.
#include "fuzz/input.hpp"
#include "zvk_launcher/setup/exe_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto editions = zvk_launcher::setup::shipped();
    const zvk_fuzz::Bytes bytes{data, size};
    (void)zvk_launcher::setup::section_names(bytes);
    (void)zvk_launcher::setup::check_exe_bytes("ZVK.exe", bytes, editions).verdict.message();
    return 0;
}
