#pragma once
// Where the preview sits in the canvas panel this frame: its scale and
// origin (with the canvas's zoom and pan), the front-end units it shows
// and the raster area its text is made for.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "gui/widget_log.hpp"
#include "zvk_vrell/draw/fit.hpp"

namespace zvk_studio::screens {

struct Screens;

struct CanvasView {
    gui::Rect panel{};      // R
    float scale = 1;        // points per preview pixel
    gui::Vec2 origin{};     // O
    gui::Vec2 size{};       // S
    zvk_vrell::draw::F2 k{1, 1};  // points per front-end unit
    zvk_vrell::draw::Fit fit{};   // F
    std::pair<std::uint32_t, std::uint32_t> area{1, 1};  // A
    zvk_vrell::draw::F2 margin{};  // M

    gui::Rect preview() const { return {origin, {origin.x + size.x, origin.y + size.y}}; }
    // The 4:3 square (Q).
    gui::Rect square() const { return {to_panel({0, 0}), to_panel({512, 512})}; }
    gui::Vec2 to_panel(zvk_vrell::draw::F2 q) const {
        return {(q[0] - fit.min[0]) * k[0] + origin.x, (q[1] - fit.min[1]) * k[1] + origin.y};
    }
    zvk_vrell::draw::F2 to_units(gui::Vec2 p) const {
        return {(p.x - origin.x) / k[0] + fit.min[0], (p.y - origin.y) / k[1] + fit.min[1]};
    }
};

// Lays the view out in `panel`; with the pointer at `pointer` and a wheel
// amount `scroll` (not 0) it first zooms about the pointer, which sets
// `Screens.zoom` and `Screens.pan`.
CanvasView lay_out(Screens& screens, gui::Rect panel, std::optional<gui::Vec2> pointer, float scroll);

// Whether two rectangles differ by more than rounding.
bool differs(const gui::Rect& a, const gui::Rect& b);

}  // namespace zvk_studio::screens
