#pragma once
// One headless GPU per benchmark program, opened on first use; a program
// that cannot open one says why and exits, since nothing it measures
// would mean anything.

#include "zvk_render/gpu.hpp"

namespace zvk_bench {

zvk_render::Gpu& shared_gpu();

}  // namespace zvk_bench
