#pragma once
// The small rules of the painter's 3-D scenes: the quads a scene lays
// ahead of the screen (a cutscene's fade, a match's darkness, the HUD's
// opacity), the challenge rings, the match camera's ground heading and the
// front end's camera. Pure functions; the scenes that use them are in
// scene.cpp.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "zvk_game/arena/arena.hpp"
#include "zvk_game/arena/match_spec.hpp"
#include "zvk_game/arena/scene_math.hpp"
#include "zvk_game/hud/values.hpp"
#include "zvk_packs/stadium_config.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/overlay.hpp"
#include "zvk_render/renderer.hpp"
#include "zvk_sim/challenge.hpp"
#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_game::fe {

// A black quad of `alpha` over the whole span (left, top, right, bottom),
// blended over what is under it.
zvk_render::overlay::OverlayQuad black_quad(const std::array<float, 4>& span, float alpha);

// The darkness quad of a match: none at 0 or below (or not a number), else
// black with the darkness, at most 1, as its alpha.
std::optional<zvk_render::overlay::OverlayQuad> darkness_quad(const std::array<float, 4>& span, float darkness);

// Every vertex alpha times max(opacity, 0) while the opacity is below 1.
void fade_quads(std::span<zvk_render::overlay::OverlayQuad> quads, float opacity);

// Whether a match view's specification asks for another arena.
bool same_match(const zvk_game::arena::MatchSpec& a, const zvk_game::arena::MatchSpec& b);

// A challenge's gates drawn in the world: the two gates of a passing
// challenge (kind 1) while it counts down or runs, else none.
std::vector<zvk_game::arena::Arena::Ring> world_rings(const zvk_sim::world::Match& match,
                                                      const zvk_sim::challenge::Challenge* challenge);

// The beaters' targets (kind 4) not yet hit, projected into the HUD's
// 640 x 480 units; the nearest in green, the others in red; targets behind
// the camera are left out.
std::vector<zvk_game::hud::Ring> hud_rings(const zvk_sim::challenge::Challenge* challenge,
                                           const zvk_render::Camera& camera, float aspect);

// The unit ground direction (x, z) of the arena's steering frame when it has
// one, else of the camera's look; none when that direction has no finite
// ground length.
std::optional<std::array<double, 2>> ground_heading(const std::optional<zvk_game::scene_math::Vec3>& fixed,
                                                    const zvk_render::Camera& camera);

// The front end's camera of its view; a pack scenery's far distance when
// that reaches further.
zvk_render::Camera view_camera(const zvk_vrell::draw::View& view, const std::optional<zvk_packs::StadiumConfig>& config);

// The front end's own light set, none while it is all zero.
std::optional<zvk_render::Lights> front_lights(const zvk_vrell::frontend::FrontEnd& front);

}  // namespace zvk_game::fe
