#pragma once
// The 3-D scene a paint draws under the front end's screens: a scripted
// cutscene, a running match with its HUD, or the front end's own 3-D view.
// The painter calls `draw_scene` once per paint, between building the
// screen's quads and submitting them.

#include <cstdint>
#include <vector>

#include "zvk_frontend/disc/disc.hpp"
#include "zvk_game/fe/flag_store.hpp"
#include "zvk_game/fe/match_view.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/overlay.hpp"
#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_game::fe {

class Painter;

// Everything one paint was handed, lent to the scene.
struct SceneFrame {
    const zvk_render::Gpu& gpu;
    const gpu::TextureView& colour;
    const gpu::TextureView& depth;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double time = 0;
    const zvk_vrell::draw::DrawList& list;
    const zvk_vrell::frontend::FrontEnd& front;
    zvk_frontend::disc::Disc& disc;
    FlagStore flags;
    const MatchView* match = nullptr;
    std::array<float, 4> span{};
};

struct Scene {
    // Drawn ahead of the screen's quads: a fade, a darkness, the HUD.
    std::vector<zvk_render::overlay::OverlayQuad> quads;
    // A 3-D pass drew into the colour target, so the overlay keeps it.
    bool drew = false;
};

// Step 4 of a paint: the cutscene when one plays, else the match while a
// match view is handed over, else the front end's own 3-D view (its
// backdrop stadium and the 3-D objects of its screens), or nothing.
Scene draw_scene(Painter& painter, const SceneFrame& frame);

}  // namespace zvk_game::fe
