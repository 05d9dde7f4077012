/*
 * Opens a headless GPU and refuses a picture size that its 2D texture limit cannot hold.
 */
#include "zvk_game/program/picture_gpu.hpp"

#include <fmt/format.h>

#include "zvk_game/play/compression.hpp"

namespace zvk_game {

zvk_core::Result<zvk_render::Gpu, std::string> picture_gpu(Size size) {
    auto gpu = zvk_render::Gpu::headless(shader_cache_folder());
    if (!gpu) return tl::make_unexpected(std::move(gpu.error()));
    const std::uint32_t most = gpu->device.limits().max_texture_dimension_2d;
    // The limit is known only from an opened device, so a missing device is reported before a bad
    // size.
    if (size.width == 0 || size.height == 0 || size.width > most || size.height > most)
        return tl::make_unexpected(
            fmt::format("--size {}x{}: a picture has 1 to {} pixels a side", size.width, size.height, most));
    return std::move(*gpu);
}

}  // namespace zvk_game
