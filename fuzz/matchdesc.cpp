// Match descriptions: any bytes read to a description or one error.
#include <cstddef>
#include <cstdint>

#include "zvk_formats/matchdesc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto desc = zvk_formats::matchdesc::MatchDesc::parse({data, size});
    if (desc) (void)desc->is_challenge();
    return 0;
}
