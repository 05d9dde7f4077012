// Pack shaders: checked against both interfaces, whatever the text.
#include "fuzz/input.hpp"
#include "zvk_render/custom.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source = zvk_fuzz::text_of({data, size});
    (void)zvk_render::custom::check_material(source);
    (void)zvk_render::custom::check_post(source);
    return 0;
}
