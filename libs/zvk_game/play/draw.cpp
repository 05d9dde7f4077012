/*
 * Prepares the renderer for a match and draws the HUD, fade and extra quads over the world. dress
 * sets up the renderer before any frame. match_picture then makes one whole picture: it computes
 * the frame, draws the world into an offscreen target, lays the overlay on top through
 * draw_overlay and reads the pixels back.
 */
#include "zvk_game/play/draw.hpp"

#include <iostream>
#include <string_view>

#include "zvk_game/packs/shaders.hpp"
#include "zvk_game/stadium/look.hpp"
#include "zvk_game/stadium/looks.hpp"

namespace zvk_game::play {

void dress(zvk_render::Renderer& renderer, const Setup& setup) {
    renderer.shaders = packs::shaders();
    renderer.replacements = setup.textures;
    renderer.remastered = setup.look == zvk_settings::Look::Remastered;
    renderer.look = looks::load(setup.spec.stadium);
    // Must follow the load, since it changes the look just stored; the other order would lose the
    // override.
    stadium::apply_env(renderer.look, std::cerr);
}

zvk_render::overlay::Overlay white_overlay(const zvk_render::Gpu& gpu, gpu::TextureFormat format) {
    zvk_render::overlay::Overlay overlay = zvk_render::overlay::Overlay::create(gpu.device, format);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    // One opaque RGBA pixel: multiplied by a quad's colour, white leaves that colour as it is.
    overlay.upload(gpu, 0, 1, 1, white);
    return overlay;
}

void draw_overlay(const zvk_render::Gpu& gpu, zvk_render::overlay::Overlay& overlay, hud::Hud& hud,
                  const gpu::TextureView& target, const zvk_assets::vfs::Vfs& vfs, const zvk_sim::world::Match& match,
                  const Setup& setup, const Fade& fade, std::uint32_t width, std::uint32_t height,
                  std::vector<zvk_render::overlay::OverlayQuad> over) {
    // These are views, so setup's team names must stay alive while the HUD builds its quads.
    const std::array<std::string_view, 2> teams{setup.spec.teams[0], setup.spec.teams[1]};
    auto quads = hud.quads(gpu, overlay, vfs, match, {teams, {}, std::nullopt}, width, height, overlay.span);
    auto all = faded_quads(fade.amount(), overlay.span, std::move(quads));
    // Appended after faded_quads has run, which is why these quads keep their full strength.
    all.insert(all.end(), over.begin(), over.end());
    // No clear colour is passed, because the target already holds the world.
    overlay.draw(gpu, target, std::nullopt, all);
}

zvk_render::Result<std::vector<std::uint8_t>> match_picture(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                                           arena::Arena& arena, const zvk_assets::vfs::Vfs& vfs,
                                                           const Setup& setup, const zvk_sim::world::Match& match,
                                                           const Fade& fade, Size size, double time) {
    // The frame step comes first, as its camera is needed to draw the world.
    const zvk_render::Camera camera = arena.frame(gpu, renderer, match, 1.0f, time);
    const auto target = zvk_render::overlay::OverlayTarget::create(gpu.device, size.width, size.height);
    const gpu::TextureView depth = zvk_render::depth_view(gpu.device, size.width, size.height);
    arena.draw_world(gpu, renderer, target.view, depth, size.width, size.height, match, camera, 1.0f);

    // The overlay's format has to match the target it draws into. Overlay and HUD are made anew
    // for each picture, so none of their state carries over from an earlier one.
    zvk_render::overlay::Overlay overlay = white_overlay(gpu, renderer.target_format);
    hud::Hud hud;
    draw_overlay(gpu, overlay, hud, target.view, vfs, match, setup, fade, size.width, size.height);
    // Read back only once both world and overlay are drawn; a failure to read reaches the caller
    // in the Result.
    return target.read_rgba(gpu);
}

}  // namespace zvk_game::play
