// Screen lists, and the words and numbers they are made of.
#include "fuzz/input.hpp"
#include "zvk_formats/screens.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zvk_fuzz::Bytes bytes{data, size};
    (void)zvk_formats::flow::parse_screens(bytes);
    for (const auto& w : zvk_formats::flow::tokens(bytes)) (void)zvk_formats::flow::atol(w);
    return 0;
}
