#pragma once
// The HUD mode's central area: the scene as the game draws it on the
// reference screen, guides, the selection's handles, and the pointer's
// picking, dragging, panning and zooming.

#include <array>
#include <optional>

#include "zvk_hud/scene.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::app {
class Editor;
}

namespace zvk_studio::canvas {

// All the space left; evaluates the scene into the editor's frame.
void show(app::Editor& editor, gui::Context& context);

// The element to pick at `point` (screen pixels) in the last frame: drawn
// textures first, top first, then shown boxes; never a locked one.
std::optional<zvk_hud::Path> hit(const app::Editor& editor, std::array<float, 2> point);

// True when the element at `path` or one of its ancestors is locked.
bool locked(const zvk_hud::Scene& scene, const zvk_hud::Path& path);

}  // namespace zvk_studio::canvas
