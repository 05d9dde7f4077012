#pragma once
// What the window and the headless picture draw alike: the renderer
// dressed for the setup, and the overlay over the world.

#include <cstdint>

#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/arena/arena.hpp"
#include "zvk_game/hud/hud.hpp"
#include "zvk_game/play/fade.hpp"
#include "zvk_game/play/setup.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/overlay.hpp"
#include "zvk_render/renderer.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::play {

// The packs' shaders, the setup's replacement textures and look, and the
// stadium's look file with the ZVK_REMASTER override.
void dress(zvk_render::Renderer& renderer, const Setup& setup);

// A new overlay for the format with the white pixel as texture 0.
zvk_render::overlay::Overlay white_overlay(const zvk_render::Gpu& gpu, gpu::TextureFormat format);

// The fade quad and the faded HUD over the target (not cleared), then
// `over` (the online banner) unfaded, in the same pass.
void draw_overlay(const zvk_render::Gpu& gpu, zvk_render::overlay::Overlay& overlay, hud::Hud& hud,
                  const gpu::TextureView& target, const zvk_assets::vfs::Vfs& vfs, const zvk_sim::world::Match& match,
                  const Setup& setup, const Fade& fade, std::uint32_t width, std::uint32_t height,
                  std::vector<zvk_render::overlay::OverlayQuad> over = {});

// The headless picture: the frame at `time` with alpha 1, the world, the
// fade and the HUD in an RGBA target of `size`, read back. The renderer
// draws into 8-bit RGBA.
zvk_render::Result<std::vector<std::uint8_t>> match_picture(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                                           arena::Arena& arena, const zvk_assets::vfs::Vfs& vfs,
                                                           const Setup& setup, const zvk_sim::world::Match& match,
                                                           const Fade& fade, Size size, double time);

}  // namespace zvk_game::play
