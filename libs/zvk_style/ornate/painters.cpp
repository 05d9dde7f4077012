/*
 * Paints frames, borders, fills, glows and small ornaments, using art textures where they are
 * loaded and plain strokes in the golds where they are not. Textured pieces become meshes whose
 * vertex colour tints the texture, with white leaving it as it is. Frames are built from one
 * corner picture mirrored four ways and one line picture repeated along the sides. Nothing is kept
 * here between calls, and later calls paint over earlier ones.
 */
#include "zvk_style/ornate/painters.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zvk_style/ornate/colour.hpp"
#include "zvk_style/ornate/inside.hpp"

namespace zvk_style::ornate {
namespace {

using gui::Rect;
using gui::Rgba;
using gui::Vec2;

// Clockwise from the top left, the order in which corner_piece lists its points before mirroring.
constexpr std::array<Vec2, 4> unit_uv{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

// A square picture at corner `p`, its coordinate (0, 0) on the corner and
// growing inwards along (dx, dy).
void corner_piece(gui::Painter& painter, gui::TextureId texture, Vec2 p, float dx, float dy, float side) {
    quad(painter, texture, {{p, {p.x + side * dx, p.y}, {p.x + side * dx, p.y + side * dy}, {p.x, p.y + side * dy}}},
         unit_uv);
}

// A rectangle corner and the signs that lead from it into the rectangle, with y growing downwards.
struct Corner {
    Vec2 at;
    float dx, dy;
};

std::array<Corner, 4> corners_of(Rect r) {
    return {{{r.min, 1, 1}, {{r.max.x, r.min.y}, -1, 1}, {{r.min.x, r.max.y}, 1, -1}, {r.max, -1, -1}}};
}

void outline_art(gui::Painter& painter, Rect r, const gui::TextureHandle& corner, const gui::TextureHandle& line,
                 float frame_width) {
    const float x0 = r.min.x, y0 = r.min.y, x1 = r.max.x, y1 = r.max.y;
    const float w = x1 - x0, h = y1 - y0;
    // Limited to half of each side so that opposite corners meet at most and do not overlap.
    const float c = std::min({frame_width, w / 2, h / 2});
    const float s = c / float(corner.width());
    const float t = float(line.height()) * s;
    const float p = float(line.width()) * s;
    // The number of pattern repeats, which need not be whole. Take a width of 200, a frame of 40
    // and a corner picture 80 wide: s is 0.5, a line picture 32 wide repeats every 16, and (200 -
    // 80) / 16 gives 7.5. Coordinates thus run past 1 and count on a repeating texture.
    const float nx = std::max(w - 2 * c, 0.0f) / p;
    const float ny = std::max(h - 2 * c, 0.0f) / p;
    if (nx > 0) {
        // The line lies one corner-picture pixel in from the edge. Listing the outer side first
        // gives it v = 0 on both edges, so the far one is mirrored.
        for (auto [outer, inner] : {std::pair{y0 + s, y0 + s + t}, std::pair{y1 - s, y1 - s - t}}) {
            quad(painter, line.id(), {{{x0 + c, outer}, {x1 - c, outer}, {x1 - c, inner}, {x0 + c, inner}}},
                 {{{0, 0}, {nx, 0}, {nx, 1}, {0, 1}}});
        }
    }
    if (ny > 0) {
        // Here the picture is turned: u runs down the side and v across it.
        for (auto [outer, inner] : {std::pair{x0 + s, x0 + s + t}, std::pair{x1 - s, x1 - s - t}}) {
            quad(painter, line.id(), {{{outer, y0 + c}, {inner, y0 + c}, {inner, y1 - c}, {outer, y1 - c}}},
                 {{{0, 0}, {0, 1}, {ny, 1}, {ny, 0}}});
        }
    }
    for (const Corner& k : corners_of(r)) corner_piece(painter, corner.id(), k.at, k.dx, k.dy, c);
}

// The chamfer of an octagon inset by `d`, keeping the diagonals parallel.
float inset_cut(float cut, float d) { return cut > 0 ? std::max(cut - d * (2 - std::sqrt(2.0f)), 0.0f) : 0.0f; }

bool finite(Rect r) {
    return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y);
}

}  // namespace

void quad(gui::Painter& painter, gui::TextureId texture, const std::array<Vec2, 4>& points,
          const std::array<Vec2, 4>& uv) {
    std::array<gui::MeshVertex, 4> vertices;
    for (std::size_t i = 0; i < 4; ++i) vertices[i] = {points[i], uv[i], white};
    const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    painter.mesh(vertices, indices, texture);
}

void outline_with(gui::Painter& painter, Rect rect, const Art& art, FrameKind kind, float radius, float frame_width) {
    if (!finite(rect)) return;
    const auto corner = art.get(corner_name(kind));
    const auto line = art.get("gold_line");
    // Both pictures are needed together, and their widths must be positive because outline_art
    // divides by them.
    if (!art.empty() && corner && line && frame_width > 0 && corner->width() > 0 && line->width() > 0) {
        outline_art(painter, rect, *corner, *line, frame_width);
        return;
    }
    painter.rect_stroke(rect, radius_of(radius), {1.5f, dark_gold}, gui::StrokeSide::Inside);
    painter.rect_stroke(rect.expand(-4), radius_of(std::max(radius - 3, 0.0f)), {1.0f, gold_85},
                        gui::StrokeSide::Inside);
    // Written as a negation so that a NaN width also ends with the two plain strokes.
    if (!(frame_width > 0)) return;
    const auto ornate = art.get("corner");
    for (const Corner& k : corners_of(rect)) {
        if (art.empty() || !ornate) {
            // For a corner at (0, 0) and a frame width of 30, the arms run from (7, 7) to (22, 7)
            // and (7, 22), and the diamond sits at (12, 12).
            const Vec2 a{k.at.x + 7 * k.dx, k.at.y + 7 * k.dy};
            painter.segment(a, {a.x + frame_width / 2 * k.dx, a.y}, {1.5f, gold});
            painter.segment(a, {a.x, a.y + frame_width / 2 * k.dy}, {1.5f, gold});
            diamond(painter, pale_gold, a.x + 5 * k.dx, a.y + 5 * k.dy, 3.5f);
        } else {
            corner_piece(painter, ornate->id(), k.at, k.dx, k.dy, frame_width);
        }
    }
}

void outline(gui::Painter& painter, Rect rect, const Art& art, float radius, float frame_width) {
    outline_with(painter, rect, art, FrameKind{false}, radius, frame_width);
}

void border(gui::Painter& painter, Rect rect, const Art& art, float cut, float scale) {
    if (!finite(rect)) return;
    const auto line = art.get("gold_line");
    if (!line || line->width() == 0) {
        const auto path = [&](float d) { return octagon(rect.expand(-d), inset_cut(cut, d)); };
        // Half the stroke's 1.5 width, so its outer side lies on the rectangle's edge.
        painter.closed_line(path(0.75f), {1.5f, dark_gold});
        painter.closed_line(path(4.5f), {1.0f, gold_85});
        return;
    }
    const float t = float(line->height()) * scale;
    const float p = float(line->width()) * scale;
    // Both octagons list their corners in the same order, so equal indices face each other across
    // the line's thickness.
    const auto outer = octagon(rect.expand(-scale), inset_cut(cut, scale));
    const auto inner = octagon(rect.expand(-(scale + t)), inset_cut(cut, scale + t));
    std::vector<gui::MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    // The length walked so far carries the pattern round the corners without a jump: with a period
    // of 16, a first side of 60 ends at u = 3.75 and the next starts there.
    float a = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t j = (i + 1) % 8;
        const float length = std::hypot(outer[j].x - outer[i].x, outer[j].y - outer[i].y);
        // Drops the sides with no length that a cut of 0 produces; the negated test drops NaN too.
        if (!(length >= 0.01f)) continue;
        const auto base = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back({outer[i], {a / p, 0}, white});
        vertices.push_back({outer[j], {(a + length) / p, 0}, white});
        vertices.push_back({inner[j], {(a + length) / p, 1}, white});
        vertices.push_back({inner[i], {a / p, 1}, white});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        a += length;
    }
    painter.mesh(vertices, indices, line->id());
}

void sliced(gui::Painter& painter, const gui::TextureHandle& texture, Rect rect, Rgba tint, float end_width,
            float middle_width) {
    if (!finite(rect) || texture.width() == 0 || texture.height() == 0) return;
    const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
    const float tw = float(texture.width());
    const float k = (y1 - y0) / float(texture.height());
    const float e = end_width, m = middle_width;
    std::vector<Vec2> columns;  // (x, u)
    // The ends and middle keep the picture's proportions while the two parts between them stretch.
    // With a 100 by 20 picture at height 40, ends of 10 and a middle of 20, k is 2 and at least 80
    // is needed; a width of 300 puts the columns at 0, 20, 130, 170, 280 and 300. Anything
    // narrower squeezes the whole picture.
    if (x1 - x0 >= (2 * e + m) * k) {
        const float cx = (x0 + x1) / 2;
        columns = {{x0, 0},
                   {x0 + e * k, e / tw},
                   {cx - m * k / 2, 0.5f - m / (2 * tw)},
                   {cx + m * k / 2, 0.5f + m / (2 * tw)},
                   {x1 - e * k, 1 - e / tw},
                   {x1, 1}};
    } else {
        columns = {{x0, 0}, {x1, 1}};
    }
    std::vector<gui::MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    for (Vec2 c : columns) {
        vertices.push_back({{c.x, y0}, {c.y, 0}, tint});
        vertices.push_back({{c.x, y1}, {c.y, 1}, tint});
    }
    for (std::uint32_t i = 0; i + 1 < columns.size(); ++i) {
        // Each column pushed its top vertex and then its bottom one, so column i owns 2i and 2i +
        // 1.
        const std::uint32_t top = 2 * i, bottom = 2 * i + 1;
        indices.insert(indices.end(), {top, bottom, top + 2, bottom, bottom + 2, top + 2});
    }
    painter.mesh(vertices, indices, texture.id());
}

void fill_gradient(gui::Painter& painter, gui::Context& context, Rect rect, Rgba a, Rgba b, bool vertical,
                   float radius) {
    auto texture = gradient(context, a, b, vertical);
    if (texture) painter.rounded_image(texture->id(), rect, radius_of(radius), {{0, 0}, {1, 1}}, white);
}

void glow(gui::Painter& painter, Rect rect, Rgba colour, float radius, float extent) {
    for (int i = 0; i < 8; ++i) {
        const float t = (float(i) + 0.5f) / 8;
        // Sampled at the middle of each of 8 steps, the strength falls with the square of the
        // distance, from about 0.48 at the first ring to 0.002 at the last.
        const float m = 0.55f * (1 - t) * (1 - t);
        const auto scale = [m](std::uint8_t byte) {
            return static_cast<std::uint8_t>(std::clamp(m * float(byte) + 0.5f, 0.0f, 255.0f));
        };
        const Rgba ring{scale(colour.r), scale(colour.g), scale(colour.b), scale(colour.a)};
        // Rings are extent / 8 apart; the extra 0.6 makes neighbours overlap so that no gaps show.
        painter.rect_stroke(rect.expand(t * extent), radius_of(radius + t * extent), {extent * 0.125f + 0.6f, ring},
                            gui::StrokeSide::Middle);
    }
}

bool picture(gui::Painter& painter, const Art& art, std::string_view name, Rect rect, Rgba tint, float radius) {
    auto texture = art.get(name);
    if (!texture) return false;
    // A picture without size is skipped because cover_uv divides by both sides, yet it still
    // counts as found.
    if (texture->width() > 0 && texture->height() > 0) {
        painter.rounded_image(texture->id(), rect, radius_of(radius),
                              cover_uv(rect, float(texture->width()), float(texture->height())), tint);
    }
    return true;
}

void faded_line(gui::Painter& painter, Rgba colour, float left, float right, float y, float thickness) {
    const float h = thickness / 2, d = right - left;
    // The middle half has the full colour and each outer quarter blends towards Rgba{}: from 0 to
    // 200, it is full between 50 and 150.
    const float xs[] = {left, left + 0.25f * d, left + 0.75f * d, right};
    std::vector<gui::MeshVertex> vertices;
    for (int k = 0; k < 4; ++k) {
        const Rgba c = k == 0 || k == 3 ? Rgba{} : colour;
        vertices.push_back({{xs[k], y - h}, {}, c});
        vertices.push_back({{xs[k], y + h}, {}, c});
    }
    const std::uint32_t indices[] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6};
    painter.mesh(vertices, indices, std::nullopt);
}

void diamond(gui::Painter& painter, Rgba colour, float cx, float cy, float r) {
    // `r` reaches from the centre to a corner, so the shape is 2r wide and 2r high.
    const Vec2 points[] = {{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}};
    painter.convex_polygon(points, colour);
}

}  // namespace zvk_style::ornate
