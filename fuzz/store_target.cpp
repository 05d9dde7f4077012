// Store request targets: path pieces and query values, percent-decoded.
#include "fuzz/input.hpp"
#include "zvk_store/http/target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zvk_store::http::parse_target(zvk_fuzz::text_of({data, size}));
    return 0;
}
