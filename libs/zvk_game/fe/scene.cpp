#include "zvk_game/fe/scene.hpp"

namespace zvk_game::fe {

Scene draw_scene(Painter&, const SceneFrame&) { return {}; }

}  // namespace zvk_game::fe
