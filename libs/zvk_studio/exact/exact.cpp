/*
 * Draws a front-end frame offscreen with the game's painter and hands back the GUI texture id that
 * shows it. Creation only copies the shell's handles; the first paint makes the target and the
 * painter, and later ones reuse both while the size holds. The id is bound to the new colour view
 * under the renderer's mutex before the painter draws into that view.
 */
#include "zvk_studio/exact/exact.hpp"

#include <algorithm>
#include <mutex>

#include "zvk_game/fe/flag_store.hpp"
#include "zvk_game/fe/painter.hpp"

namespace zvk_studio::exact {

namespace {

constexpr gpu::TextureFormat kFormat = gpu::TextureFormat::Rgba8Unorm;

gui::TextureOptions linear() { return gui::TextureOptions{gui::Filter::Linear, gui::Filter::Linear, gui::Wrap::Clamp, false}; }

}  // namespace

Exact Exact::create(const gui::RenderState& state) {
    Exact out;
    out.renderer = state.renderer;
    out.gpu = zvk_render::Gpu{state.instance, state.adapter, state.device, state.queue};
    return out;
}

gui::TextureId Exact::paint(zvk_vrell::draw::DrawList list, const zvk_vrell::frontend::FrontEnd& front,
                            const zvk_vrell::vm::Vm& vm, zvk_frontend::disc::Disc& disc, std::uint32_t width,
                            std::uint32_t height, double seconds) {
    // A collapsed area may ask for zero pixels, which no texture can have, so each side is at
    // least 1.
    width = std::max<std::uint32_t>(width, 1);
    height = std::max<std::uint32_t>(height, 1);
    if (!target || target->width != width || target->height != height) {
        Target made;
        made.width = width;
        made.height = height;
        // Copy source as well, so that the picture can be read back.
        made.texture = gpu.device.create_texture(
            {"exact preview", {width, height, 1}, 1, 1, gpu::TextureDimension::D2, kFormat,
             gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopySrc});
        made.colour = made.texture.create_view();
        made.depth = zvk_render::depth_view(gpu.device, width, height);
        // Without a GUI renderer the id stays 0, but the picture is still drawn.
        if (renderer) {
            std::unique_lock lock(renderer->mutex);
            // The old id is re-pointed where the renderer accepts it; otherwise a new one is
            // registered, so callers must use the id that each paint returns.
            if (!target)
                made.id = renderer->renderer.register_native_texture(made.colour, linear());
            else if (renderer->renderer.update_native_texture(target->id, made.colour, linear()))
                made.id = target->id;
            else
                made.id = renderer->renderer.register_native_texture(made.colour, linear());
        }
        // The old target is replaced only once the id is bound to the new view.
        target = std::move(made);
    }
    if (!painter) {
        painter = std::make_shared<zvk_game::fe::Painter>(zvk_game::fe::Painter::create(gpu, kFormat));
        painter->set_world(true, std::nullopt);
    }
    const zvk_game::fe::FlagStore flags = zvk_game::fe::flag_store(front, vm);
    painter->paint(gpu, target->colour, target->depth, width, height, seconds, list, front, disc, flags, nullptr);
    return target->id;
}

}  // namespace zvk_studio::exact
