// .fpm models: every draw's vertices, indices, palette and morphs.
#include "fuzz/input.hpp"
#include "zvk_formats/budget.hpp"
#include "zvk_formats/fpm.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fpm = zvk_formats::fpm;
    auto model = fpm::Fpm::parse({data, size});
    if (!model) return 0;
    // One budget, made from the input's size, serves the morphs calls of all draws instead of a
    // new one for each.
    auto budget = zvk_formats::util::Budget::for_size(size);
    for (const auto& group : model->groups)
        for (const auto& child : group.children)
            for (const auto& draw : child.draws) {
                (void)model->vertex_bytes(draw);
                // A draw whose indices fail skips only the triangle step; its palette and morphs
                // are still read.
                if (auto strip = model->indices(draw)) (void)fpm::strip_to_tris(*strip);
                (void)model->palette(draw);
                (void)model->morphs(draw, budget);
            }
    return 0;
}
