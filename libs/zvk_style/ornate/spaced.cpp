/*
 * Lays out a line of text character by character and paints it. One pass in spaced fixes every
 * glyph's offset from the left edge; paint then only adds the caller's position, so a layout can
 * be measured before it is placed.
 */
#include "zvk_style/ornate/spaced.hpp"

#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

namespace zvk_style::ornate {

SpacedText spaced(std::string_view text, ImFont* font, float points, gui::Rgba colour, float spacing) {
    SpacedText out;
    out.font = font ? font : ImGui::GetFont();
    out.points = points;
    out.colour = colour;
    // Written as !(points > 0) so that NaN is turned away too.
    if (!out.font || !(points > 0) || !std::isfinite(points)) return out;
    const float gap = std::isfinite(spacing) ? spacing : 0.0f;
    const float scale = points / out.font->FontSize;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    float x = 0;
    while (at < end) {
        unsigned int c = 0;
        const int used = ImTextCharFromUtf8(&c, at, end);
        if (used <= 0) break;
        // Added before each glyph but the first, so three letters get two gaps.
        if (!out.glyphs.empty()) x += gap;
        out.glyphs.push_back({std::string(at, std::size_t(used)), x});
        x += out.font->GetCharAdvance(static_cast<ImWchar>(c <= 0xffff ? c : out.font->FallbackChar)) * scale;
        at += used;
    }
    out.size = {x, points};
    return out;
}

void SpacedText::paint(gui::Painter& painter, gui::Vec2 at) const {
    for (const Glyph& g : glyphs) {
        painter.text({at.x + g.x, at.y}, gui::Align::Min, gui::Align::Min, g.text, font, points, colour);
    }
}

}  // namespace zvk_style::ornate
