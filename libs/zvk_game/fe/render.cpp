/*
 * Paints a single frame offscreen and saves it as a picture. Control runs straight down: tell the
 * list's counts and camera, open the GPU, check the size, set up a painter and its targets, paint,
 * read the pixels back and write them. A failing step hands its error to the caller and the later
 * steps do not run, so the output path is not touched until the read-back has succeeded.
 */
#include "zvk_game/fe/render.hpp"

#include <iostream>
#include <string>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/fe/painter.hpp"
#include "zvk_game/fe/write_png.hpp"
#include "zvk_game/play/compression.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/overlay.hpp"

namespace zvk_game::fe {

namespace {

std::string view_text(const zvk_vrell::draw::View& v) {
    using zvk_core::debug, zvk_core::debug_list;
    return fmt::format("View {{ eye: {}, up: {}, dir: {}, fov: {}, fov_y: {}, near: {}, far: {}, focus: {} }}",
                       debug_list(v.eye), debug_list(v.up), debug_list(v.dir), debug(v.fov), debug(v.fov_y),
                       debug(v.near), debug(v.far), debug_list(v.focus));
}

std::string counts_line(const zvk_vrell::draw::DrawList& list) {
    return fmt::format("{} sprites, {} text runs, {} models, {} puppets, {} particles", list.sprites.size(),
                       list.texts.size(), list.models.size(), list.puppets.size(), list.sparks.size());
}

}  // namespace

zvk_core::Result<void, std::string> render(const zvk_vrell::draw::DrawList& list, const zvk_vrell::frontend::FrontEnd& front,
            zvk_frontend::disc::Disc& disc, std::uint32_t width, std::uint32_t height,
            const std::filesystem::path& out, double time, FlagStore flags, zvk_settings::Look look) {
    std::cerr << counts_line(list) << '\n';
    // The camera is an index into the front end's objects, so the bounds test has to come before
    // the subscript and `camera_view`. An index past the end only drops this line of text.
    if (list.camera && *list.camera < front.objects.size())
        std::cerr << fmt::format("camera {:#x}: {}\n", front.objects[*list.camera].id,
                                 view_text(front.camera_view(*list.camera)));

    auto gpu = zvk_render::Gpu::headless(shader_cache_folder());
    if (!gpu) return tl::make_unexpected(std::move(gpu.error()));
    // A target the device cannot make would reach the GPU layer as an
    // invalid texture; the size is told instead.
    const std::uint32_t most = gpu->device.limits().max_texture_dimension_2d;
    // Checked before the targets are created. With a device limit of 8192, a picture of 8193x100
    // is refused, and so is 0x100.
    if (width == 0 || height == 0 || width > most || height > most)
        return tl::make_unexpected(fmt::format("picture size {}x{}: each side must be 1 to {}", width, height, most));

    constexpr gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
    Painter painter = Painter::create(*gpu, format);
    const Compression compression = compression_when(false);
    painter.renderer.compression = {compression.bc7, compression.cache};
    painter.set_world(look == zvk_settings::Look::Remastered, std::nullopt);

    const auto target = zvk_render::overlay::OverlayTarget::create(gpu->device, width, height);
    // The depth view takes the same size as the colour target, because both are attached to the
    // same render pass.
    const gpu::TextureView depth = zvk_render::depth_view(gpu->device, width, height);
    // The null argument is the match view, so this paint cannot take the match branch of
    // `draw_scene`.
    const std::uint64_t quads =
        painter.paint(*gpu, target.view, depth, width, height, time, list, front, disc, flags, nullptr);

    auto rgba = target.read_rgba(*gpu);
    if (!rgba) return tl::make_unexpected(std::move(rgba.error()));
    if (auto written = write_png(out, width, height, std::move(*rgba)); !written) return written;
    std::cerr << fmt::format("wrote {} ({} quads)\n", out.string(), quads);
    return {};
}

}  // namespace zvk_game::fe
