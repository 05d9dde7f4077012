#pragma once
// The quick canvas's picture of the last drawn front-end frame: textured
// quads in panel points with the unsaved edits laid over them, and what
// was painted where.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "zvk_studio/screens/canvas/paint.hpp"
#include "zvk_studio/screens/canvas/view.hpp"
#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {

struct Quad {
    gui::TextureId texture = 0;
    std::optional<std::size_t> row;
    std::array<gui::Vec2, 4> corners{};  // strip order: triangles 0, 1, 2 and 2, 1, 3
    std::array<gui::Vec2, 4> uv{};
    std::array<gui::Rgba, 4> colours{};  // premultiplied
    std::uint32_t key = 0;
};

// Host row and its quad's box (min x, min y, max x, max y) in points.
using Picks = std::vector<std::pair<std::size_t, std::array<float, 4>>>;

// The adjustments the session's unsaved layouts ask for.
AdjustTable edit_table(const Snapshot& current);

struct Painted {
    std::vector<Quad> quads;  // sprites, sparks, then text runs; sorted by key
    std::map<std::size_t, std::string> pictures;
};

// Quads of the session's last frame under `table`, sorted by key (stable).
Painted build_quads(Session& session, Paint& paint, gui::Context& context, const CanvasView& view,
                    const AdjustTable& table);

// One entry per quad, in paint order.
Picks picks_of(const std::vector<Quad>& quads);

}  // namespace zvk_studio::screens
