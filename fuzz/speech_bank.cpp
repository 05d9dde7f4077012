// Speech bank tables give a bank or an error for any bytes, and a bank that
// passes answers clip picks.
#include <cstddef>
#include <cstdint>

#include "zvk_formats/speech.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace zs = zvk_formats::speech;
    const auto bank = zs::parse_bank({data, size});
    if (bank) {
        const std::uint32_t selectors[] = {0x5, 0xFFFFFFFF, 0};
        (void)zs::pick(*bank, selectors);
    }
    return 0;
}
