#pragma once
// The screen canvas's exact painter: the game's own front-end painter
// drawing a draw list into an offscreen picture of the preview's size,
// which the GUI shows as a texture. The picture is remade only when the
// size changes, under the same GUI texture id. GUI thread only; the GUI's
// renderer is locked for writing only to register or re-point the id.

#include <cstdint>
#include <memory>
#include <optional>

#include "gpu/gpu.hpp"
#include "gui/context.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_game::fe {
class Painter;
}

namespace zvk_studio::exact {

struct Target {
    gui::TextureId id = 0;
    gpu::Texture texture;
    gpu::TextureView colour;
    gpu::TextureView depth;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct Exact {
    std::optional<Target> target;
    std::shared_ptr<zvk_game::fe::Painter> painter;  // made on the first paint
    std::shared_ptr<gui::SharedRenderer> renderer;
    zvk_render::Gpu gpu;

    // Over the window shell's device, queue and renderer; nothing made yet.
    static Exact create(const gui::RenderState& state);

    // Draws the whole front-end frame into the target (made or remade at
    // width x height first) and gives its GUI texture.
    gui::TextureId paint(zvk_vrell::draw::DrawList list, const zvk_vrell::frontend::FrontEnd& front,
                         const zvk_vrell::vm::Vm& vm, zvk_frontend::disc::Disc& disc, std::uint32_t width,
                         std::uint32_t height, double seconds);
};

}  // namespace zvk_studio::exact
