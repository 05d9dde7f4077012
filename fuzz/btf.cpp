// .btf trigger lists.
#include "fuzz/input.hpp"
#include "zvk_formats/btf.hpp"

// Hands the input to the trigger list parser and drops the result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zvk_formats::btf::Btf::parse({data, size});
    return 0;
}
