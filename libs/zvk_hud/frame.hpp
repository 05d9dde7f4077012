#pragma once
// What evaluating a scene gives: textured quads in pixels sorted by layer,
// and one placement record per element placed, for the editor.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_hud/scene.hpp"

namespace zvk_hud {

struct Placed {
    Path path;         // every copy of a repeated element carries the element's path
    Rect rect{};       // the box on screen after the element's own scale, ordered
    Rect parent{};     // the parent's box on screen (the window for a root element)
    Rect anchor_rect{};
    Vec2 scale{};        // pixels per design unit of the parent's frame
    Vec2 parent_size{};  // the parent's box in design units
    bool visible = false;
};

// An axis-aligned quad, never reversed: mirroring lives in `uv`'s order.
struct Draw {
    std::string texture;
    Rect rect{};
    Rect uv{};  // u left, v top, u right, v bottom
    Rgba colour{};
    std::size_t placed = 0;  // index into Frame::placed
    std::uint32_t layer = 0;
};

struct Frame {
    std::vector<Placed> placed;
    std::vector<Draw> draws;
    Vec2 scale{};
    Vec2 view{};
};

// Placing stops once this many elements and copies have been placed, so a
// scene of nested repeats cannot ask for billions of copies.
inline constexpr std::size_t max_placed = 65536;

// The RGB colour of a team's bar texture (RGBA rows of `width` pixels): its
// pixel at column 95, row 8. Nothing when the texture is too small.
std::optional<std::array<float, 3>> team_colour(std::span<const std::uint8_t> pixels, std::uint32_t width);

// The game-data path of a HUD texture name.
std::string texture_path(std::string_view name);

}  // namespace zvk_hud
