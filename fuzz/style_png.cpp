// The style's art pictures: decoded and shrunk as an icon would be.
#include "fuzz/input.hpp"
#include "zvk_style/ornate/art.hpp"
#include "zvk_style/png.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto picture = zvk_style::decode_png({data, size});
    if (picture) (void)zvk_style::ornate::shrink_to(std::move(*picture), 3);
    return 0;
}
