/*
 * Keeps the GPU in a function-local static, so even concurrent first calls open it once and later
 * calls share that object.
 */
#include "bench/shared_gpu.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zvk_bench {

zvk_render::Gpu& shared_gpu() {
    static zvk_render::Gpu gpu = [] {
        auto opened = zvk_render::Gpu::headless();
        if (!opened) {
            std::fprintf(stderr, "%s\n", opened.error().c_str());
            std::exit(1);
        }
        return std::move(*opened);
    }();
    return gpu;
}

}  // namespace zvk_bench
