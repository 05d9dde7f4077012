/*
 * Makes a colour texture and a depth view of one size, has the renderer draw models over both, and
 * copies the colour back as bytes. create comes first, as the other methods use the size and views
 * it stores.
 */
#include "zvk_render/offscreen.hpp"

#include "zvk_render/renderer.hpp"

namespace zvk_render {

Offscreen Offscreen::create(const gpu::Device& device, std::uint32_t width, std::uint32_t height) {
    Offscreen out;
    out.width = width;
    out.height = height;
    out.colour = device.create_texture({"offscreen", {width, height, 1}, 1, 1, gpu::TextureDimension::D2,
                                        gpu::TextureFormat::Rgba8UnormSrgb,
                                        gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    out.colour_view = out.colour.create_view();
    // The qualified name is needed: inside the struct, a plain depth_view finds the member.
    out.depth_view = zvk_render::depth_view(device, width, height);
    return out;
}

void Offscreen::render(const Gpu& gpu, Renderer& renderer, const Camera& camera,
                       std::span<const GpuModel* const> models) const {
    renderer.draw_rect(gpu, colour_view, depth_view, {0, 0, width, height}, true, camera, models);
}

Result<std::vector<std::uint8_t>> Offscreen::read_rgba(const Gpu& gpu) const {
    return read_texture(gpu, colour, width, height);
}

}  // namespace zvk_render
