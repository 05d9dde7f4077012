#pragma once
// One line of text laid out glyph by glyph with extra space between the
// letters, for the caller to place.

#include <string>
#include <string_view>
#include <vector>

#include "gui/painter.hpp"

struct ImFont;

namespace zvk_style::ornate {

struct SpacedText {
    struct Glyph {
        std::string text;  // one character's UTF-8 bytes
        float x = 0;       // from the line's left edge
    };
    std::vector<Glyph> glyphs;
    gui::Vec2 size{};
    ImFont* font = nullptr;
    float points = 0;
    gui::Rgba colour{};

    // Paints the line with its top-left corner at `at`.
    void paint(gui::Painter& painter, gui::Vec2 at) const;
};

// None of the font is the current ImGui font; nothing is painted.
SpacedText spaced(std::string_view text, ImFont* font, float points, gui::Rgba colour, float spacing);

}  // namespace zvk_style::ornate
