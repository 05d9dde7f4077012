// Account pictures as uploaded: PNG or JPEG bytes, checked for their size
// and decoded whole.
#include "fuzz/input.hpp"
#include "zvk_store/picture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zvk_store::check_picture(zvk_fuzz::text_of({data, size}));
    return 0;
}
