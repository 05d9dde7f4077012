// Flag definitions: any bytes load, and every used slot builds its model.
#include <cstddef>
#include <cstdint>

#include "zvk_render/flags.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zvk_render::flags::WavyFlags set;
    (void)set.load({data, size}, {1, 0});
    for (std::size_t i = 0; i < set.count; ++i) {
        const zvk_assets::model::Model model = set.model(i, "flag.fsh", 1.7);
        (void)model;
    }
    return 0;
}
